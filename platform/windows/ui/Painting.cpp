#include "WindowSystem.h"

#include <map>

namespace {

// Painting happens on the window's own thread, one paint per window at a
// time; each paint keeps its PAINTSTRUCT until EndPaint.
std::map<HWND, PAINTSTRUCT>& openPaints()
{
    thread_local std::map<HWND, PAINTSTRUCT> paints;
    return paints;
}

}  // namespace

HDC wsys::BeginPaint(HWND window)
{
    if (window == nullptr)
        return nullptr;
    return ::BeginPaint(window, &openPaints()[window]);
}

void wsys::EndPaint(HWND window, HDC)
{
    auto paint = openPaints().find(window);
    if (paint == openPaints().end())
        return;
    ::EndPaint(window, &paint->second);
    openPaints().erase(paint);
}

BOOL wsys::DrawIcon(HDC dc, int x, int y, HICON icon) { return ::DrawIcon(dc, x, y, icon); }

int wsys::GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }
