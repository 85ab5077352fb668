#pragma once
// The COM layer in one include: GUIDs and HRESULTs, BSTR/VARIANT/SAFEARRAY, the basic interfaces and the
// run time. The template helpers for writing objects and servers are in "platform/com/atl.h".
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/interfaces.h"
#include "platform/com/oleauto.h"
#include "platform/com/runtime.h"
