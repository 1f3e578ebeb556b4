#include "application.h"

#include "app/messages.h"
#include "core/errors.h"

namespace brhtml {

namespace {

constexpr char WindowClassName[] = "brhtmlApplication";

}  // namespace

Application::Application() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    // The program's icon, for the windows it owns.
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    windowClass.lpszClassName = WindowClassName;
    RegisterClassA(&windowClass);  // fails only when already registered
    // Never shown: WS_POPUP without WS_VISIBLE, at zero size.
    window_ = CreateWindowExA(0, WindowClassName, "brhtml", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr) RaiseError(WindowCreateFailedMessage);
}

Application::~Application() { DestroyWindow(window_); }

}  // namespace brhtml
