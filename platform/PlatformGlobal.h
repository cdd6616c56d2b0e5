/*
 * Exports the platform's symbols when building it, and imports them everywhere else.
 */
#pragma once

#include <QtGlobal>

#if defined(TQB_PLATFORM_BUILD)
#define TQBPLATFORM_EXPORT Q_DECL_EXPORT
#else
#define TQBPLATFORM_EXPORT Q_DECL_IMPORT
#endif
