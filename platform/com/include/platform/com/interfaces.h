/*
 * Fixes the calling contract between separately built modules: interface identifiers, vtable
 * shapes, and the plain structs and flags passed through them. Each interface inherits from a
 * single base, so a derived vtable begins with its base's slots and IUnknown's three come first in
 * all of them. A caller moves from one interface to another through QueryInterface, whose typed
 * overload takes the IID from the InterfaceId specialisations at the end of the header. Callers
 * and implementers both compile this layout in, so adding, removing or reordering a method breaks
 * modules that are not rebuilt together.
 */
#pragma once
// The basic COM interfaces as pure-virtual structs in the Windows slot order, without virtual destructors:
// a vtable of these is what crosses between modules.
#include "platform/com/oleauto.h"
#include "platform/system/time.h"

namespace korvel::com {
// The interface identifier of an interface type; KORVEL_DEFINE_IID ties a type to its IID constant.
template <class I>
struct InterfaceId;
}  // namespace korvel::com

// Used at global scope, after the interface's declaration.
#define KORVEL_DEFINE_IID(Interface, iidConstant)    \
  template <>                                        \
  struct korvel::com::InterfaceId<Interface> {       \
    static constexpr const IID& value = iidConstant; \
  }
// InterfaceId has no general definition, so naming an interface without a KORVEL_DEFINE_IID line
// stops the build instead of querying with a wrong identifier.
#define KORVEL_IID_OF(Interface) (korvel::com::InterfaceId<Interface>::value)

// Well-known identifiers (Windows values).
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// Identifiers are matched by value, so one changed digit makes an object refuse the interface.
// IPersistStreamInit and ISequentialStream do not share the C0...46 tail of the others, so no
// identifier can be worked out from the pattern.
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistStreamInit = {
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IPersistStorage = {0x0000010A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The lifetime of an object is its reference count: a successful QueryInterface hands out a
// counted reference that the receiver gives back with Release. With no virtual destructor here,
// deleting through an interface pointer is undefined behaviour.
struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID iid, void** object) = 0;
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;

  // A template cannot be virtual, so this overload takes no vtable slot. It ties the IID to the
  // pointer's type, which the void** form leaves to the caller. A class that declares its own
  // QueryInterface hides this overload, but it stays reachable through an interface pointer.
  template <class Q>
  HRESULT QueryInterface(Q** object) {
    return QueryInterface(KORVEL_IID_OF(Q), reinterpret_cast<void**>(object));
  }
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  // A non-null outer asks for aggregation; the COM rule is that iid must then be IID_IUnknown,
  // because the outer object needs the inner one's own, non-delegating IUnknown.
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** object) = 0;
  STDMETHOD(LockServer)(BOOL lock) = 0;
};

// --- IDispatch --------------------------------------------------------------------------------------
struct ITypeInfo;  // type information is not provided by this layer (see IDispatchImpl)

// Arguments are stored last first: for f(1, 2, 3), rgvarg[0] holds 3 and rgvarg[2] holds 1. Named
// arguments come at the front of rgvarg, with their ids in rgdispidNamedArgs, and cArgs counts
// them too.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// Filled by Invoke when it answers DISP_E_EXCEPTION; the caller then frees the three BSTRs. The
// error is in either wCode or scode, with the other 0. If pfnDeferredFillIn is set, it must be
// called before the fields are read.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_NEWENUM (-4)
// These are bits: a caller that cannot tell a method from a property read may pass 0x1 | 0x2 =
// 0x3, so an implementation tests them with & and not ==.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4

struct IDispatch : IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* count) = 0;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // names[0] is the member and any further names are that member's parameters, so the ids after
  // the first are positions for named arguments. A name that is not found gets DISPID_UNKNOWN.
  STDMETHOD(GetIDsOfNames)(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  STDMETHOD(Invoke)
  (DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
   UINT* argError) = 0;
};

struct IEnumVARIANT : IUnknown {
  // S_OK means all count items were delivered and S_FALSE fewer: asking for 10 with 3 left gives
  // S_FALSE and fetched = 3. Both pass SUCCEEDED, so a loop must look at the exact code or at
  // fetched. The caller clears each delivered VARIANT.
  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumVARIANT** copy) = 0;
};

// --- streams and storages ---------------------------------------------------------------------------
// LARGE_INTEGER comes with the clock calls (platform/system/time.h); its unsigned twin and the file time
// are defined once by whichever platform header comes first.
#ifndef KORVEL_ULARGE_INTEGER_DEFINED
#define KORVEL_ULARGE_INTEGER_DEFINED
// The halves overlay QuadPart, low half first as on a little-endian machine: LowPart 2 with
// HighPart 1 reads as 0x100000002.
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
#endif
#ifndef KORVEL_FILETIME_DEFINED
#define KORVEL_FILETIME_DEFINED
// Two DWORDs give this struct only 4-byte alignment, so build a 64-bit value from the halves
// instead of casting the pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
#endif

// The interface methods take these as plain DWORDs; the enums are unscoped, so their names convert
// without a cast.
enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STGTY : DWORD { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum STATFLAG : DWORD { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 };
enum STGC : DWORD { STGC_DEFAULT = 0, STGC_OVERWRITE = 1, STGC_ONLYIFCURRENT = 2 };

// A mode is a set of fields, not only of bits. The flags equal to 0 (DIRECT, READ, FAILIFTHERE)
// mean that the others are absent and cannot be tested with &. Sharing is one number: DENY_READ
// 0x30 contains the bits of both EXCLUSIVE 0x10 and DENY_WRITE 0x20, so mask the field and
// compare. CREATE | READWRITE | SHARE_EXCLUSIVE gives 0x1012.
#define STGM_DIRECT 0x00000000
#define STGM_TRANSACTED 0x00010000
#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002
#define STGM_SHARE_DENY_NONE 0x00000040
#define STGM_SHARE_DENY_READ 0x00000030
#define STGM_SHARE_DENY_WRITE 0x00000020
#define STGM_SHARE_EXCLUSIVE 0x00000010
#define STGM_CREATE 0x00001000
#define STGM_FAILIFTHERE 0x00000000
#define STGM_DELETEONRELEASE 0x04000000

// The name is task memory (CoTaskMemFree) unless STATFLAG_NONAME was asked.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : IUnknown {
  // A read near the end may deliver less than size without a failure code, so callers go by the
  // count in read.
  STDMETHOD(Read)(void* buffer, ULONG size, ULONG* read) = 0;
  STDMETHOD(Write)(const void* buffer, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  // move is signed while the resulting position is not. A move of 0 from STREAM_SEEK_CUR changes
  // nothing and reports the current position.
  STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  STDMETHOD(SetSize)(ULARGE_INTEGER size) = 0;
  STDMETHOD(CopyTo)(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
  STDMETHOD(Commit)(DWORD flags) = 0;
  STDMETHOD(Revert)() = 0;
  STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) = 0;
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD lockType) = 0;
  STDMETHOD(Stat)(STATSTG* stat, DWORD flags) = 0;
  // The copy shares the bytes but has its own seek position, so a write through one is seen
  // through the other.
  STDMETHOD(Clone)(IStream** copy) = 0;
};
using LPSTREAM = IStream*;

struct IEnumSTATSTG : IUnknown {
  // Each delivered STATSTG brings its own name, which the caller frees item by item.
  STDMETHOD(Next)(ULONG count, STATSTG* items, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumSTATSTG** copy) = 0;
};

using SNB = OLECHAR**;

struct IStorage : IUnknown {
  // mode is the second argument here but the third in OpenStream, after a reserved pointer.
  STDMETHOD(CreateStream)(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** stream) = 0;
  STDMETHOD(OpenStream)(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2, IStream** stream) = 0;
  STDMETHOD(CreateStorage)(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2, IStorage** storage) = 0;
  // exclude is an SNB, an array of name pointers that ends with a null pointer; no count goes with
  // it.
  STDMETHOD(OpenStorage)
  (const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved, IStorage** storage) = 0;
  STDMETHOD(CopyTo)(DWORD excludeCount, const IID* exclude, SNB excludeNames, IStorage* target) = 0;
  STDMETHOD(MoveElementTo)(const OLECHAR* name, IStorage* target, const OLECHAR* newName, DWORD flags) = 0;
  STDMETHOD(Commit)(DWORD flags) = 0;
  STDMETHOD(Revert)() = 0;
  STDMETHOD(EnumElements)(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** elements) = 0;
  STDMETHOD(DestroyElement)(const OLECHAR* name) = 0;
  STDMETHOD(RenameElement)(const OLECHAR* oldName, const OLECHAR* newName) = 0;
  STDMETHOD(SetElementTimes)
  (const OLECHAR* name, const FILETIME* created, const FILETIME* accessed, const FILETIME* modified) = 0;
  STDMETHOD(SetClass)(REFCLSID clsid) = 0;
  // Only the bits set in mask change: new = (old & ~mask) | (bits & mask). With old 0x5, bits 0x2
  // and mask 0x3 the result is 0x6.
  STDMETHOD(SetStateBits)(DWORD bits, DWORD mask) = 0;
  STDMETHOD(Stat)(STATSTG* stat, DWORD flags) = 0;
};
using LPSTORAGE = IStorage*;

// --- persistence ------------------------------------------------------------------------------------
struct IPersist : IUnknown {
  STDMETHOD(GetClassID)(CLSID* clsid) = 0;
};

struct IPersistStreamInit : IPersist {
  // Answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so compare with
  // S_OK; SUCCEEDED would call every object dirty.
  STDMETHOD(IsDirty)() = 0;
  // A new object is set up by either Load or InitNew, not both, before its other methods are used.
  STDMETHOD(Load)(IStream* stream) = 0;
  STDMETHOD(Save)(IStream* stream, BOOL clearDirty) = 0;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) = 0;
  STDMETHOD(InitNew)() = 0;
};

struct IPersistStorage : IPersist {
  STDMETHOD(IsDirty)() = 0;
  STDMETHOD(InitNew)(IStorage* storage) = 0;
  STDMETHOD(Load)(IStorage* storage) = 0;
  // After Save the object must not write to its storage until SaveCompleted, which may hand it a
  // new storage to go on with. HandsOffStorage makes it release the storage it holds, and
  // SaveCompleted then has to supply one.
  STDMETHOD(Save)(IStorage* storage, BOOL sameAsLoad) = 0;
  STDMETHOD(SaveCompleted)(IStorage* storage) = 0;
  STDMETHOD(HandsOffStorage)() = 0;
};

// --- control containment ------------------------------------------------------------------------------
// A control is an in-process object created by CLSID. Its container hands it a client site, activates it
// in place with the parent window's handle and rectangle (the control then makes its window a child of
// that handle), sizes it with SetExtent and Update, and ends it with IOleInPlaceObject::InPlaceDeactivate
// (the control's window goes) and IOleObject::Close; OLEIVERB_PROPERTIES shows its property pages. A control
// answers E_NOTIMPL for every other slot.
// The window types are the user-interface layer's (platform/ui/types.h); only pointers to them appear here.
struct HWND__;
using HWND = HWND__*;
// Incomplete types are enough as long as only pointers to them appear, which keeps the
// user-interface headers out of this one.
struct RECT;
struct SIZE;
struct MSG;
struct LOGPALETTE;
using LPCRECT = const RECT*;
using SIZEL = SIZE;
using LPMSG = MSG*;
// Interfaces no control of the system offers; they appear in slots that answer E_NOTIMPL.
struct IMoniker;
struct IOleContainer;
struct IDataObject;
struct IEnumOLEVERB;
struct IAdviseSink;
struct IEnumSTATDATA;

inline constexpr LONG OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_OPEN = -2, OLEIVERB_HIDE = -3,
                      OLEIVERB_UIACTIVATE = -4, OLEIVERB_INPLACEACTIVATE = -5, OLEIVERB_PROPERTIES = -7;
inline constexpr DWORD DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8;
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2;
// The cast turns the value negative, and that sign bit is what marks an HRESULT as a failure.
inline constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005);

struct IOleClientSite : IUnknown {
  STDMETHOD(SaveObject)() = 0;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD whichMoniker, IMoniker** moniker) = 0;
  STDMETHOD(GetContainer)(IOleContainer** container) = 0;
  STDMETHOD(ShowObject)() = 0;
  STDMETHOD(OnShowWindow)(BOOL show) = 0;
  STDMETHOD(RequestNewObjectLayout)() = 0;
};

// Methods that answer E_NOTIMPL still hold their place: DoVerb sits at slot 11 and SetExtent at 17
// only because every method before them is declared.
struct IOleObject : IUnknown {
  STDMETHOD(SetClientSite)(IOleClientSite* site) = 0;
  STDMETHOD(GetClientSite)(IOleClientSite** site) = 0;
  STDMETHOD(SetHostNames)(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
  STDMETHOD(Close)(DWORD saveOption) = 0;
  STDMETHOD(SetMoniker)(DWORD whichMoniker, IMoniker* moniker) = 0;
  STDMETHOD(GetMoniker)(DWORD assign, DWORD whichMoniker, IMoniker** moniker) = 0;
  STDMETHOD(InitFromData)(IDataObject* data, BOOL creation, DWORD reserved) = 0;
  STDMETHOD(GetClipboardData)(DWORD reserved, IDataObject** data) = 0;
  STDMETHOD(DoVerb)
  (LONG verb, LPMSG message, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) = 0;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** verbs) = 0;
  STDMETHOD(Update)() = 0;
  STDMETHOD(IsUpToDate)() = 0;
  STDMETHOD(GetUserClassID)(CLSID* clsid) = 0;
  STDMETHOD(GetUserType)(DWORD form, LPOLESTR* userType) = 0;
  STDMETHOD(SetExtent)(DWORD aspect, SIZEL* size) = 0;
  STDMETHOD(GetExtent)(DWORD aspect, SIZEL* size) = 0;
  STDMETHOD(Advise)(IAdviseSink* sink, DWORD* connection) = 0;
  STDMETHOD(Unadvise)(DWORD connection) = 0;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** advise) = 0;
  STDMETHOD(GetMiscStatus)(DWORD aspect, DWORD* status) = 0;
  STDMETHOD(SetColorScheme)(LOGPALETTE* palette) = 0;
};

struct IOleWindow : IUnknown {
  STDMETHOD(GetWindow)(HWND* window) = 0;
  STDMETHOD(ContextSensitiveHelp)(BOOL enterMode) = 0;
};

// IOleWindow's two methods take slots 3 and 4, so InPlaceDeactivate is slot 5.
struct IOleInPlaceObject : IOleWindow {
  STDMETHOD(InPlaceDeactivate)() = 0;
  STDMETHOD(UIDeactivate)() = 0;
  STDMETHOD(SetObjectRects)(LPCRECT position, LPCRECT clip) = 0;
  STDMETHOD(ReactivateAndUndo)() = 0;
};

// A new interface needs its constant above and a line here. The compiler does not check the
// pairing: with the wrong constant, the typed QueryInterface would return a pointer to another
// interface's vtable under this type.
KORVEL_DEFINE_IID(IUnknown, IID_IUnknown);
KORVEL_DEFINE_IID(IClassFactory, IID_IClassFactory);
KORVEL_DEFINE_IID(IDispatch, IID_IDispatch);
KORVEL_DEFINE_IID(IEnumVARIANT, IID_IEnumVARIANT);
KORVEL_DEFINE_IID(IPersist, IID_IPersist);
KORVEL_DEFINE_IID(IPersistStreamInit, IID_IPersistStreamInit);
KORVEL_DEFINE_IID(IPersistStorage, IID_IPersistStorage);
KORVEL_DEFINE_IID(ISequentialStream, IID_ISequentialStream);
KORVEL_DEFINE_IID(IStream, IID_IStream);
KORVEL_DEFINE_IID(IStorage, IID_IStorage);
KORVEL_DEFINE_IID(IEnumSTATSTG, IID_IEnumSTATSTG);
KORVEL_DEFINE_IID(IOleClientSite, IID_IOleClientSite);
KORVEL_DEFINE_IID(IOleObject, IID_IOleObject);
KORVEL_DEFINE_IID(IOleWindow, IID_IOleWindow);
KORVEL_DEFINE_IID(IOleInPlaceObject, IID_IOleInPlaceObject);
