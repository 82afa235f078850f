#include "common/directory/LdapWaiting.h"

namespace ok {

namespace {

thread_local LdapWaitScope* t_current = nullptr;

}  // namespace

LdapWaitScope::LdapWaitScope(std::function<void()> whileWaiting)
    : m_whileWaiting(std::move(whileWaiting)), m_outer(t_current)
{
    m_sinceRun.start();
    t_current = this;
}

LdapWaitScope::~LdapWaitScope() { t_current = m_outer; }

bool LdapWaitScope::Active() { return t_current != nullptr; }

void LdapWaitScope::Breathe()
{
    LdapWaitScope* scope = t_current;
    if (scope == nullptr || !scope->m_whileWaiting) return;
    if (scope->m_sinceRun.elapsed() < kStepMs) return;
    scope->m_whileWaiting();
    // Counted from the end of the run: a slow run must leave the directory
    // work its share of the time.
    scope->m_sinceRun.restart();
}

}  // namespace ok
