// The real windows on the display, worked by the person in front of it.
#pragma once

#include "host/ui/UiDriver.h"

// A person at the display answers everything; the driver only records.
class WindowResponder : public UiResponder {
public:
    int AnswerMessage(const win32::MessageBoxInfo&, bool&) override { return 0; }
    bool DriveDialog(HWND, UiDriver&) override { return false; }
    bool Drives() const override { return false; }
};
