/* Recursive mutexes and the process-wide file lock.
 *
 * A SyncMutex is a recursive mutex: the thread that holds it may take it
 * again and must release it as often. Made by sync_createMutex() into the
 * caller's pointer and freed by sync_destroyMutex(), which clears it.
 * Failures of the system calls give 0x105 with the system error left in
 * errno; null arguments give 0x402.
 *
 * syncByLock() takes an exclusive advisory lock on the process lock file
 * ("/tmp/ps" unless the fixed path "process_lock" says otherwise); it
 * excludes every other holder, in this process or another, until
 * syncByUnLock(). */
#ifndef TIDECORE_SYNC_H
#define TIDECORE_SYNC_H

#include <stdint.h>

#include "tidecore/export.h"

typedef struct SyncMutex SyncMutex;

TIDECORE_BEGIN_DECLS

/* Makes a recursive mutex into *MUTEX. 0x101 when memory runs out. */
TIDECORE_API uint32_t sync_createMutex(SyncMutex** mutex);

/* Frees the mutex (which must not be held) and sets *MUTEX to null. */
TIDECORE_API uint32_t sync_destroyMutex(SyncMutex** mutex);

/* Takes the mutex, waiting as long as it takes; MILLISECONDS is accepted
 * for callers that pass a limit and is not used. */
TIDECORE_API uint32_t sync_acquireMutex(SyncMutex* mutex, uint32_t milliseconds);

/* Releases the mutex once. 0x105 when the calling thread does not hold it. */
TIDECORE_API uint32_t sync_releaseMutex(SyncMutex* mutex);

/* Opens the process lock file (created when missing; symbolic links are not
 * followed) and waits for its exclusive lock; the descriptor goes to *LOCK.
 * 0x103 when the file cannot be opened, 0x105 when the lock fails. */
TIDECORE_API uint32_t syncByLock(int* lock);

/* Releases the lock that syncByLock() took, closes its descriptor and sets
 * *LOCK to -1. 0x402 for a null LOCK or one not held. */
TIDECORE_API uint32_t syncByUnLock(int* lock);

TIDECORE_END_DECLS

#endif
