#pragma once
// The application object: the program's one top-level window, hidden and of
// zero size, owner of the clipboard while it is open and of the save dialog.

#include <windows.h>

namespace brhtml {

class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    HWND Handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace brhtml
