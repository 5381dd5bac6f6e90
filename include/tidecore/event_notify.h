/* The event poller: every new firmware event of every host adapter and
 * subsystem, handed to one callback on the caller's thread, filtered by
 * severity and class.
 *
 *   initializeEventNotify(&params);   once
 *   listenForEvent();                 blocks until *params.enp_pu8StopFlag is set
 *   finalizeEventNotify();
 *
 * The poller keeps, per device, the sequence number of the next event to
 * deliver (the device numbers its events modulo 0x10000), so each event
 * reaches the callback once. One listener per process; initializeEventNotify
 * and finalizeEventNotify must not run while listenForEvent runs. The stop
 * flag is the only thing shared with other threads: the poller reads and
 * writes it with atomic operations, so another thread sets it to 1 with an
 * atomic store (__atomic_store_n, or an atomic_ref in C++) to end the loop
 * within about one poll second. */
#ifndef TIDECORE_EVENT_NOTIFY_H
#define TIDECORE_EVENT_NOTIFY_H

#include <stdint.h>

#include "tidecore/decode_event.h"
#include "tidecore/error_handler.h"
#include "tidecore/export.h"

#define EVENT_NOTIFY_MAX_DEVICES 16u

TIDECORE_BEGIN_DECLS

/* A caller's choice of events. */
typedef struct EventSubscription {
    uint32_t es_u32Kind;          /* copied with the record, never combined */
    uint32_t es_u32SeverityMask;  /* bit s: events of severity s (0-7) */
    uint64_t es_u64ClassMask;     /* bit c: events of class c (mod 64) */
} EventSubscription;

/* Called with the context, the device and the event (valid during the call
 * only); its result becomes the pass's result. */
typedef uint32_t (*EventNotifyCallback)(void *context, uint64_t device, const EventRecord *event);

typedef struct EventNotifyParams {
    EventSubscription enp_Subscription;
    uint32_t enp_u32PollInterval;      /* seconds between passes, slept one second at a time */
    EventNotifyCallback enp_pCallback;
    uint8_t *enp_pu8StopFlag;          /* the caller's byte; not zero ends listenForEvent */
    ErrorHandler *enp_pErrorHandler;   /* for the poller's log lines; may be null */
    void *enp_pContext;                /* handed to the callback */
} EventNotifyParams;

/* Zeroes the poller's state, copies PARAMS, marks every device's next
 * sequence number unknown and allocates the 704-byte event buffer: 0; 257
 * when the buffer cannot be allocated; 0x402 for null PARAMS or stop flag. */
TIDECORE_API uint32_t initializeEventNotify(const EventNotifyParams *params);

/* Polls until the stop flag is set; returns the last result code of its work
 * (counting, sequence numbers, event reads, the callback). 0x2000D without
 * an event buffer or callback; 0 at once when the flag is already set.
 *
 * Each pass: sleeps the poll interval; counts the devices (host adapters
 * first, at most 16); for each, reads the runtime log's statistics (location
 * 1) and works out the next sequence number: the oldest event's after an
 * abnormal shutdown ("Last shutdown is abnormal" as the first event of the
 * first host adapter, each new time stamp once), and whenever the number is
 * unknown or no longer held in the ring; a device without new events is not
 * polled in that pass. Then it reads batches of 10 events from there,
 * examines each new record once (masked ones too, so they advance the
 * number) and hands those whose severity and class bits are set to the
 * callback. After 0xFFFF the number goes on at 0.
 *
 * With "FakeEvent" = "TRUE" in "i2apitest.conf", a pass instead hands every
 * made-up event of i2_getEvents's test mode to the callback (all severities
 * and classes) and sets the stop flag once they are through. */
TIDECORE_API uint32_t listenForEvent(void);

/* Frees the event buffer. */
TIDECORE_API void finalizeEventNotify(void);

/* ORs SOURCE's masks into TARGET's (TARGET's kind stays); copies all fields. */
TIDECORE_API void combineEventSubscription(EventSubscription *target, const EventSubscription *source);
TIDECORE_API void copyEventSubscription(EventSubscription *target, const EventSubscription *source);

TIDECORE_END_DECLS

#endif
