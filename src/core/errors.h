#pragma once
// The error kinds of brhtml. Every failure is raised as one of these and
// caught only by the driver's entry function, which reports kind name,
// message and the code address the error was raised from.

#include <new>
#include <string>

#include "core/user_text.h"

namespace brhtml {

// The messages of the error kinds, shown in the error report; code page 932.
// Every other text the user reads is in app/messages.h.
inline constexpr char RangeErrorMessage[] = "範囲チェックエラー";
inline constexpr char IntOverflowMessage[] = "整数のオーバーフロー";
inline constexpr char OutOfMemoryMessage[] = "メモリが足りません";
inline constexpr char ReadErrorMessage[] = "ストリームの読み込みエラー";
inline constexpr char WriteErrorMessage[] = "ストリームの書き込みエラー";

// Base kind. The kind name shown to the user is the class name.
class Exception {
public:
    Exception(const char* kindName, std::string message, const void* raisedAt);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception() = default;

    const char* KindName() const noexcept { return kindName_; }
    const std::string& Message() const noexcept { return message_; }
    const void* RaisedAt() const noexcept { return raisedAt_; }
    // The message as the user reads it: the program's own text, with any
    // path in the form it came in.
    virtual UserText Shown() const { return UserText(message_); }

private:
    const char* kindName_;
    std::string message_;
    const void* raisedAt_;
};

// An error about a file, whose message holds the file's name, and maybe a
// second one; each name is shown in its own form.
class EFileError : public Exception {
public:
    EFileError(const char* kindName, UserText shown, const void* raisedAt);
    UserText Shown() const override { return shown_; }

private:
    UserText shown_;
};

// "ファイル <name> は開けません"
class EFOpenError : public EFileError {
public:
    EFOpenError(const FilePath& file, const void* raisedAt);
};

// "ファイル <name> を作成できません"
class EFCreateError : public EFileError {
public:
    EFCreateError(const FilePath& file, const void* raisedAt);
    // "ファイル <name> を作成できません。元の内容は <oldContent> に残っています":
    // the file at name is gone and its old content could not be put back.
    EFCreateError(const FilePath& file, const FilePath& oldContent, const void* raisedAt);
};

// A read that did not deliver every byte asked for.
class EReadError : public Exception {
public:
    explicit EReadError(const void* raisedAt);
};

// A write that did not take every byte given.
class EWriteError : public Exception {
public:
    explicit EWriteError(const void* raisedAt);
};

class ERangeError : public Exception {
public:
    explicit ERangeError(const void* raisedAt);
};

class EIntOverflow : public Exception {
public:
    explicit EIntOverflow(const void* raisedAt);
};

// Also a std::bad_alloc, so that it may leave operator new through the new
// handler and still be caught with the other kinds. Exception deliberately
// has no std::exception base, which keeps that base unambiguous here.
class EOutOfMemory : public Exception, public std::bad_alloc {
public:
    explicit EOutOfMemory(const void* raisedAt);
    const char* what() const noexcept override;
};

// Raise helpers. Each records the address its caller will return to, so the
// report points at the code that failed rather than at the helper.
// Raises the base kind Exception with the message. (Not named after the
// kind: kernel32 has a RaiseException of its own.)
[[noreturn]] void RaiseError(const std::string& message);
[[noreturn]] void RaiseFOpenError(const FilePath& file);
[[noreturn]] void RaiseFCreateError(const FilePath& file);
[[noreturn]] void RaiseFCreateError(const FilePath& file, const FilePath& oldContent);
[[noreturn]] void RaiseReadError();
[[noreturn]] void RaiseWriteError();
[[noreturn]] void RaiseRangeError();
[[noreturn]] void RaiseIntOverflow();
[[noreturn]] void RaiseOutOfMemory();

// Makes every failed allocation of the process raise EOutOfMemory.
void InstallOutOfMemoryHandler();

}  // namespace brhtml
