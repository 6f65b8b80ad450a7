// The dialog templates, icons and string table of TAVROUpdate.rc as data,
// for window systems that do not read Windows resource files. The tables are
// generated from the resource script at build time (rc_tables.py), so both
// kinds of window system show the same dialogs. Coordinates are dialog units.
#pragma once

#include <cstddef>

enum class ControlKind { PushButton, Text, Progress, Picture };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // GBK
    unsigned image;    // a picture's resource ID, else 0
    int x, y, cx, cy;
    bool tabStop;
};

struct DialogTemplate {
    unsigned id;
    const char* caption;  // GBK
    int cx, cy;
    bool minimizeBox;
    const ControlTemplate* controls;  // in tab order
    int controlCount;
};

struct StringResource {
    unsigned id;
    const char* text;  // GBK
};

// NULL when there is no such template.
const DialogTemplate* FindDialogTemplate(unsigned id);
// NULL when there is no such string.
const char* FindStringResource(unsigned id);
bool HasIconResource(unsigned id);

// The generated tables behind these.
extern const DialogTemplate kDialogTemplates[];
extern const size_t kDialogTemplateCount;
extern const unsigned kIconResources[];
extern const size_t kIconResourceCount;
extern const StringResource kStringResources[];
extern const size_t kStringResourceCount;
