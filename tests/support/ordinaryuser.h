#pragma once

#include <QtGlobal>

#include <unistd.h>

// Runs a scope as an ordinary user when the tests run as the superuser, so that folder
// permissions are enforced. The superuser comes back when the scope ends.
class OrdinaryUser {
public:
    OrdinaryUser()
    {
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0)
            m_dropped = ::seteuid(nobody) == 0;
        m_enforced = ::geteuid() != 0;
    }
    ~OrdinaryUser()
    {
        if (m_dropped && ::seteuid(0) != 0)
            qFatal("cannot return to the superuser");
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool permissionsEnforced() const { return m_enforced; }

private:
    bool m_dropped = false;
    bool m_enforced = false;
};
