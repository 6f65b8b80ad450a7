// The dialogs of TAVROUpdate.rc, as data. Keep the two in step: same IDs,
// same controls in the same tab order, same texts.
#include "DialogTemplate.h"

#include "resource.h"
#include "win32_api.h"

namespace {

#define IDC_STATIC (-1)

const ControlTemplate updateDialogControls[] = {
    {IDC_START, ControlKind::PushButton, "\xBF\xAA\xCA\xBC\xB8\xFC\xD0\xC2", 148, 130, 60, 16, true},  // 开始更新
    {IDC_CLOSE, ControlKind::PushButton, "\xB9\xD8\xB1\xD5", 216, 130, 60, 16, true},                  // 关闭
    {IDB_LOGO, ControlKind::Picture, "139", 7, 7, 110, 142, false},
    {IDC_STATIC, ControlKind::Text, "\xB5\xB1\xC7\xB0\xB0\xE6\xB1\xBE:", 128, 14, 50, 10, false},      // 当前版本:
    {IDC_CURVERSION, ControlKind::Text, "", 180, 14, 100, 10, false},
    {IDC_STATIC, ControlKind::Text, "\xB7\xFE\xCE\xF1\xC6\xF7:", 128, 32, 50, 10, false},              // 服务器:
    {IDC_SERVER, ControlKind::Text, "", 180, 32, 100, 10, false},
    {IDC_STATUS, ControlKind::Text, "\xD7\xBC\xB1\xB8\xBE\xCD\xD0\xF7...", 128, 70, 152, 20, false},   // 准备就绪...
    {IDC_PROGRESS, ControlKind::Progress, "", 128, 96, 152, 12, false},
};

const ControlTemplate aboutBoxControls[] = {
    {IDOK, ControlKind::PushButton, "\xC8\xB7\xB6\xA8", 178, 62, 50, 14, true},  // 确定
    {IDR_MAINFRAME, ControlKind::Picture, "128", 11, 14, 21, 20, false},
    {IDC_STATIC, ControlKind::Text, "TAVRO \xD4\xDA\xCF\xDF\xC9\xFD\xBC\xB6", 42, 12, 180, 10, false},  // TAVRO 在线升级
    {IDC_STATIC, ControlKind::Text, "\xB0\xE6\xB1\xBE 1.0", 42, 26, 180, 10, false},                   // 版本 1.0
    // 本程序检查并安装播放器的最新版本。
    {IDC_STATIC, ControlKind::Text,
     "\xB1\xBE\xB3\xCC\xD0\xF2\xBC\xEC\xB2\xE9\xB2\xA2\xB0\xB2\xD7\xB0\xB2\xA5\xB7\xC5\xC6\xF7\xB5\xC4\xD7\xEE\xD0"
     "\xC2\xB0\xE6\xB1\xBE\xA1\xA3",
     42, 40, 190, 10, false},
};

const DialogTemplate templates[] = {
    {IDD_UPDATE_DIALOG, "TAVRO \xD4\xDA\xCF\xDF\xC9\xFD\xBC\xB6", 290, 156, updateDialogControls,  // TAVRO 在线升级
     sizeof updateDialogControls / sizeof updateDialogControls[0]},
    {IDD_ABOUTBOX, "\xB9\xD8\xD3\xDA TAVRO \xD4\xDA\xCF\xDF\xC9\xFD\xBC\xB6", 240, 84, aboutBoxControls,  // 关于 TAVRO 在线升级
     sizeof aboutBoxControls / sizeof aboutBoxControls[0]},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(unsigned id)
{
    for (const DialogTemplate& dialog : templates)
        if (dialog.id == id)
            return &dialog;
    return nullptr;
}

bool HasIconResource(unsigned id) { return id == IDR_MAINFRAME; }
