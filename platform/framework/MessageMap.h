// Static message maps. A class that handles messages declares
// DECLARE_MESSAGE_MAP() and lists its entries between BEGIN_MESSAGE_MAP and
// END_MESSAGE_MAP; dispatch walks the class's map, then its base's.
//
// Each entry carries a small thunk that casts the target back to the class
// that declared the map and calls the handler with its real signature, so no
// handler is ever called through a mismatched pointer type.
#pragma once

#include "win32_api.h"

class CCmdTarget;

struct MessageMapEntry {
    UINT message;  // 0 ends the map
    UINT code;     // notification code of a WM_COMMAND, else 0
    UINT id;       // command or control ID of a WM_COMMAND, else 0
    LRESULT (*call)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const MessageMap* GetThisMessageMap();      \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
    const MessageMap* theClass::GetThisMessageMap()                                         \
    {                                                                                       \
        typedef theClass ThisClass;                                                         \
        typedef baseClass TheBaseClass;                                                     \
        static_assert(sizeof(ThisClass) > 0, "the map's class is complete");                \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                  \
    { 0, 0, 0, nullptr }                                                   \
    };                                                                     \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                           \
    }

#define ON_COMMAND(id, handler)                                                  \
    {WM_COMMAND, 0, (id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {         \
         (static_cast<ThisClass*>(t)->*(handler))();                             \
         return 0;                                                               \
     }},

#define ON_BN_CLICKED(id, handler)                                               \
    {WM_COMMAND, BN_CLICKED, (id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(t)->*(handler))();                             \
         return 0;                                                               \
     }},

#define ON_WM_SYSCOMMAND()                                                        \
    {WM_SYSCOMMAND, 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {      \
         static_cast<ThisClass*>(t)->OnSysCommand(static_cast<UINT>(w), l);       \
         return 0;                                                                \
     }},

#define ON_WM_PAINT()                                                             \
    {WM_PAINT, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {               \
         static_cast<ThisClass*>(t)->OnPaint();                                   \
         return 0;                                                                \
     }},

#define ON_WM_QUERYDRAGICON()                                                     \
    {WM_QUERYDRAGICON, 0, 0, [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {       \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnQueryDragIcon()); \
     }},

// The root of every map chain.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Looks up (message, code, id) in this object's map chain and calls the
    // handler. Returns false when no entry matches.
    bool DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};
