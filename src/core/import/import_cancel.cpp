/*
 * Each thread points at its own cancel flag, set and restored by scopes, while one closing flag
 * serves all threads; the checks read both.
 */
#include "core/import/import_cancel.h"

namespace {

thread_local const std::atomic<bool> *t_cancelFlag = nullptr;
std::atomic<bool> g_closing{false};

} // namespace

ImportCancelScope::ImportCancelScope(const std::atomic<bool> *flag) : m_previous(t_cancelFlag)
{
    t_cancelFlag = flag;
}

ImportCancelScope::~ImportCancelScope()
{
    // Putting the earlier flag back lets scopes nest, provided they end in reverse order on the
    // thread that made them.
    t_cancelFlag = m_previous;
}

void checkImportCancelled()
{
    if (importCancelRequested())
        throw ImportCancelled();
}

bool importCancelRequested()
{
    return t_cancelFlag && (t_cancelFlag->load(std::memory_order_relaxed) || g_closing.load(std::memory_order_relaxed));
}

void abandonEveryRead()
{
    g_closing.store(true);
}
