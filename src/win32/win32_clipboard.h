#pragma once
// The clipboard object over the Win32 clipboard.

#include <windows.h>

#include <memory_resource>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform.h"

namespace brhtml {

// Memory that can go on the clipboard (global memory, locked while a text
// is made in it), handed over block by block.
class ClipboardMemory final : public std::pmr::memory_resource {
public:
    ClipboardMemory() = default;
    ClipboardMemory(const ClipboardMemory&) = delete;
    ClipboardMemory& operator=(const ClipboardMemory&) = delete;
    ~ClipboardMemory() override;

    // The block that begins at p, unlocked and no longer this resource's to
    // free; nullptr when p begins none of its blocks (a short text kept
    // inside its string).
    HGLOBAL HandOver(const void* p);

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Block {
        void* Data;
        HGLOBAL Handle;
    };
    std::vector<Block> blocks_;
};

class Win32Clipboard final : public CountedClipboard {
public:
    // owner: the window that holds the clipboard while it is open.
    explicit Win32Clipboard(HWND owner) : owner_(owner) {}
    ~Win32Clipboard() override;

    bool HasFormat(unsigned format) override;
    std::vector<unsigned> Formats() override;
    Text FormatName(unsigned format) override;
    std::optional<std::string_view> Block(unsigned format) override;
    std::optional<std::u16string_view> UnicodeText() override;
    std::pmr::memory_resource& TextMemory() override { return memory_; }
    void SetText(std::pmr::string text) override;
    void SetUnicodeText(std::pmr::u16string units) override;

private:
    void OpenSystemClipboard() override;
    void CloseSystemClipboard() override;
    // Puts the memory on the emptied clipboard as format, with CF_LOCALE.
    void Replace(UINT format, HGLOBAL memory);
    // The memory of a text with its closing NUL: its own block when it was
    // made in memory_, otherwise a copy.
    template <class String>
    HGLOBAL MemoryOf(String& text);
    // The whole memory of a format's data, once the program that renders
    // data on request has shown that it answers, locked until the clipboard
    // is closed or emptied; nothing when there is none or it cannot be
    // locked.
    std::optional<std::string_view> LockedData(UINT format);
    void UnlockAll();

    // A format's data that the run read, locked where the system holds it.
    struct ReadData {
        UINT Format;
        HANDLE Handle;
        std::string_view Memory;
    };
    class Calls;

    HWND owner_;
    std::vector<ReadData> read_;
    ClipboardMemory memory_;
};

}  // namespace brhtml
