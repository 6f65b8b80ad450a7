// Resource and control identifiers, shared by every build's resources.
#pragma once

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_UPDATE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_DISCS 129
#define IDB_LOGO 139

#define IDC_PROGRESS 1002
#define IDC_START 1003
#define IDC_CLOSE 1004
#define IDC_CURVERSION 1005
#define IDC_STATUS 1006
#define IDC_SERVER 1007

#define ID_HELP 0xE146
