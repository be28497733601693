// Resource numbers of the host dialog.
#pragma once

#define IDD_MODFLASH_DIALOG 102
#define IDR_MAINFRAME 131
