/*
 * Gives a declaration default symbol visibility, so the shared library exports it.
 */
#pragma once

#define PIXMILL_EXPORT __attribute__((visibility("default")))
