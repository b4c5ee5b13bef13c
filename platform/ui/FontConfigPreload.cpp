/*
 * Runs FcInit on a worker thread from construction and joins that thread in the destructor.
 */
#include "FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

CFontConfigPreload::CFontConfigPreload() : m_load([] { FcInit(); }) {}

CFontConfigPreload::~CFontConfigPreload()
{
    m_load.join();
}
