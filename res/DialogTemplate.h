// The dialog templates and string table as data, for window systems that do
// not read Windows resource files. Coordinates are dialog units, as in the
// resource script beside this file.
#pragma once

enum class ControlKind { PushButton, Text, Progress, Picture };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;  // GBK; for a picture, the resource ID in decimal
    int x, y, cx, cy;
    bool tabStop;
};

struct DialogTemplate {
    unsigned id;
    const char* caption;  // GBK
    int cx, cy;
    const ControlTemplate* controls;  // in tab order
    int controlCount;
};

// NULL when there is no such template.
const DialogTemplate* FindDialogTemplate(unsigned id);
// NULL when there is no such string.
const char* FindStringResource(unsigned id);
bool HasIconResource(unsigned id);
