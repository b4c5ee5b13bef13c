/*
 * Answers the running program's folder by cutting its file path after the last '/'.
 */
#include "ProgramFolder.h"

#include "sys/Module.h"

QString RunningProgramFolder()
{
    const QString program = GetModuleFileName(GetProgramModule());
    return program.left(program.lastIndexOf(QLatin1Char('/')) + 1);
}
