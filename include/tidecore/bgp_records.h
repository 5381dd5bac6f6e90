/* Background job records on the record store (xml_base.h): job definitions
 * (table "BGPJob", keyed by "job_id") and the log of their runs (table
 * "BGPLog", keyed by "log_id"), in the folder
 * "/Applications/Corvane Utility.app/Contents/Resources/XMLBase/Updater"
 * (the applications folder as the fixed path "applications" names it).
 *
 * A BGPLog record is written as the start tag on its own line, one line per
 * field (a tab, the element with its value, a line break) and the end tag;
 * values are escaped as XML content and read back unescaped. The texts of a
 * loaded BgpJob or BgpLog are allocated with malloc; the caller frees each
 * with free(). */
#ifndef TIDECORE_BGP_RECORDS_H
#define TIDECORE_BGP_RECORDS_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define BGP_TIME_TEXT_SIZE 15u       /* a time text of mode 0 with its terminator */
#define BGP_LOG_ID_SIZE 20u          /* a log id (a time text of mode 1) with its terminator */
#define BGP_JSON_TEXT_SIZE 20480u    /* the text of BGP_JSON_query */
#define BGP_RC_INVALID_MODE 330u

/* One job definition. */
typedef struct BgpJob {
    char *job_id;
    char *command;
    char *default_parameters;
    char *parameter_type;
    int32_t timeout_seconds;
    char create_time[BGP_LOG_ID_SIZE];
} BgpJob;

/* One run of a job, the fields in the order of the record. */
typedef struct BgpLog {
    char *job_id;
    char *log_id;
    int32_t process_id;
    char *input_parameters;
    char *output_parameters;
    int32_t timeout_seconds;
    char create_time[BGP_TIME_TEXT_SIZE];
    char run_time[BGP_TIME_TEXT_SIZE];
    char update_time[BGP_TIME_TEXT_SIZE];
    char terminate_time[BGP_TIME_TEXT_SIZE];
    char *state_id;
    int32_t return_code;
    char *return_message;
    uint32_t percentage;
} BgpLog;

/* The local time as "YYYYMMDDhhmmss" (mode 0, OUT of 15 bytes) or the same
 * followed by three digits, the microseconds of the second modulo 1000
 * (mode 1, OUT of 20 bytes): 0, or 330 for another mode. */
TIDECORE_API uint32_t BGP_get_current_time(int32_t mode, char *out);

/* Loads the BGPJob record whose "job_id" is JOBID into *JOB. */
TIDECORE_API uint32_t BGPJob_load(BgpJob *job, const char *jobId);

/* Writes LOG keyed by its log_id, its update_time the current time (mode 0
 * text): MODE 0 inserts, 1 replaces the record; 330 for another mode. */
TIDECORE_API uint32_t BGPLog_save(int32_t mode, const BgpLog *log);

/* Loads the BGPLog record whose "log_id" is LOGID into *LOG. */
TIDECORE_API uint32_t BGPLog_load(BgpLog *log, const char *logId);

/* xmlBase_list of "BGPLog" by "state_id" STATE. */
TIDECORE_API uint32_t BGPLog_list(const char *state, uint32_t start, uint32_t count, uint32_t *total,
                                  uint32_t *returned, char **text);

/* Loads the (N+1)-th BGPLog element of TEXT into *LOG (17 without one). */
TIDECORE_API uint32_t BGPLog_load_nth_XML(BgpLog *log, const char *text, uint32_t n);

/* xmlBase_parse of TEXT. */
TIDECORE_API uint32_t BGPLog_get_element(const char *text, const char *element, uint32_t n, char **content);

/* Queues a run of JOBID: a new BGPLog record in state "WAIT" whose log id
 * (a time text of mode 1) also goes to LOGID (BGP_LOG_ID_SIZE bytes). */
TIDECORE_API uint32_t BGP_run(const char *jobId, const char *inputParameters, int32_t timeoutSeconds,
                              char *logId);

/* Loads the job JOBID (its record must exist) and queues a run of it with
 * the job's timeout. */
TIDECORE_API uint32_t BGP_XML_request(const char *jobId, const char *inputParameters, char *logId);

/* Loads the run LOGID: 0 with TEXT untouched; on failure TEXT
 * (BGP_JSON_TEXT_SIZE bytes) receives "\"data\":BGPLog_load error " and the
 * load's result is returned. */
TIDECORE_API uint32_t BGP_JSON_query(const char *logId, char *text);

/* Prints "In Test dll = NUMBER" and a line break to standard output. */
TIDECORE_API void Test123(int32_t number);

TIDECORE_END_DECLS

#endif
