/* Symbol export and C linkage for Tidecore's public interface.
 * Everything in the library is hidden unless marked TIDECORE_API. */
#ifndef TIDECORE_EXPORT_H
#define TIDECORE_EXPORT_H

#define TIDECORE_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define TIDECORE_BEGIN_DECLS extern "C" {
#define TIDECORE_END_DECLS }
#else
#define TIDECORE_BEGIN_DECLS
#define TIDECORE_END_DECLS
#endif

#endif
