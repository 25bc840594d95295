/*
 * The version of the dezek project: the library, dezek, zek and zekpack
 * all carry this one number.  The build reads it from here too.
 */
#ifndef DEZEK_VERSION_H
#define DEZEK_VERSION_H

#define DEZEK_VERSION_MAJOR 0
#define DEZEK_VERSION_MINOR 2
#define DEZEK_VERSION_PATCH 0
#define DEZEK_VERSION_STRING "0.2.0"
/* For comparisons in #if: 0.2.0 is 200, 1.0.3 would be 10003. */
#define DEZEK_VERSION_NUMBER (DEZEK_VERSION_MAJOR * 10000 + DEZEK_VERSION_MINOR * 100 + DEZEK_VERSION_PATCH)

#endif /* DEZEK_VERSION_H */
