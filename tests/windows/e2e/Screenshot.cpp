#include "Screenshot.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace e2e {

namespace {

// GDI+'s PNG encoder, image/png.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

std::wstring wide(const std::string& text)
{
    std::wstring result(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &result[0], static_cast<int>(result.size()));
    result.pop_back();
    return result;
}

}  // namespace

void SaveScreenshot(const DialogProbe& dialog, const std::string& path)
{
    RECT frame{};
    GetWindowRect(dialog.Window(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP pixels = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, pixels);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != FALSE;
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR session = 0;
    Gdiplus::Status saved = Gdiplus::GdiplusStartup(&session, &input, nullptr);
    if (copied && saved == Gdiplus::Ok) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        Gdiplus::Bitmap picture(pixels, nullptr);
        saved = picture.Save(wide(path).c_str(), &kPngEncoder, nullptr);
    }
    if (session != 0)
        Gdiplus::GdiplusShutdown(session);
    DeleteObject(pixels);
    EXPECT_TRUE(copied && saved == Gdiplus::Ok) << "no screenshot at " << path;
}

}  // namespace e2e
