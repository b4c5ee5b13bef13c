/*
 * Wraps QUuid's random generator and asks for its braced text form.
 */
#include "Uuid.h"

#include <QUuid>

QString lutGenerateUUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}
