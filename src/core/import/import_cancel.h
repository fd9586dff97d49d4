#pragma once

#include <atomic>
#include <exception>

// A file read away from the window can be abandoned: the thread that reads it carries a flag for as long as an
// ImportCancelScope lives, and the readers' long loops look at it (checkImportCancelled) and end the read with
// ImportCancelled once it is set. Without a scope nothing is ever cancelled, so the readers stay plain
// functions of their input for every other caller.
class ImportCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "The reading was cancelled."; }
};

class ImportCancelScope
{
public:
    explicit ImportCancelScope(const std::atomic<bool> *flag);
    ~ImportCancelScope();
    ImportCancelScope(const ImportCancelScope &) = delete;
    ImportCancelScope &operator=(const ImportCancelScope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

// Raises ImportCancelled when the current thread's read has been abandoned.
void checkImportCancelled();

// True when the current thread's read has been abandoned, for code that must not raise (a library's callback).
bool importCancelRequested();

// Abandons every read under a scope, on every thread, now and from now on: the program is closing, and no read
// may hold it open.
void abandonEveryRead();
