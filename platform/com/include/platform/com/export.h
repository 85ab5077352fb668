#pragma once
// Visibility of the COM core. Everything is built hidden; the one shared platform_com exports its C API,
// and an in-process server exports only what the loader looks up by name (KORVEL_COM_EXPORT).

#define KORVEL_COM_EXPORT __attribute__((visibility("default")))

#if defined(KORVEL_COM_BUILDING_CORE)
#define KORVEL_COM_API extern "C" KORVEL_COM_EXPORT
#else
#define KORVEL_COM_API extern "C"
#endif

#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
