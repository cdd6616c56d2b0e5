/*
 * Picks export or import of the library's symbols for ZELBLL_EXPORT.
 */
#pragma once

#include <QtGlobal>

#if defined(ZELBLL_BUILD)
#define ZELBLL_EXPORT Q_DECL_EXPORT
#else
#define ZELBLL_EXPORT Q_DECL_IMPORT
#endif
