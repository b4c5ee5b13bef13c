#pragma once

#include <QString>

#include <cstdint>

// The object pages of the program's views find as `window.external`: a name whose first three characters are those
// of the marker "qobzaq" reads as the marker, so a theme can tell that it runs inside the program; every other name
// reads as nothing. The application makes the one instance at start-up, without starting the web engine, and deletes
// it at the end; views take its document script. User-interface thread only.
class CImpIDispatch
{
public:
    static constexpr int32_t kMarkerId = 12345;
    static constexpr int32_t kUnknownName = -1;

    // The dispatch id of a name: kMarkerId for the marker's names, kUnknownName for every other.
    int32_t GetIDOfName(const QString& name) const;
    // The value read for a dispatch id: the marker for kMarkerId, nothing otherwise.
    QString Invoke(int32_t id) const;

    // The script run as each document of a view is created: it puts this object in place of `window.external`,
    // where the page can neither replace nor change it.
    QString DocumentScript() const;
};

extern CImpIDispatch* g_pImpIDispatch;
