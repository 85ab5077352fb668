#pragma once
// Visibility of the COM core. Everything is built hidden; the one shared platform_com exports its C API
// (KORVEL_COM_API, the core's export macro), and an in-process server exports only the entry points the
// loader looks up by name (KORVEL_COM_EXPORT, defined by the server templates for every server).
#include "platform_com_export.h"

#define KORVEL_COM_EXPORT __attribute__((visibility("default")))
#define KORVEL_COM_API extern "C" PLATFORM_COM_API

#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
