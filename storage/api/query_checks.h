// The request checks in the one shape the command table holds (RequestCheck).
#pragma once

#include "storage/api/query_command.h"
#include "tidecore/reqdata.h"

namespace tidecore::checks {

inline constexpr RequestCheck NoCheck = nullptr;

#define TIDECORE_QUERY_CHECK(name, call) \
    inline constexpr RequestCheck name = [](const FeatureBits* fb, const FirmwareCapabilities* fc, void* request, \
                                            void* data, uint32_t* length) -> uint32_t { \
        (void)fb; (void)fc; (void)request; (void)data; (void)length; \
        return call; \
    };
#define TIDECORE_OQR static_cast<ObjectQueryRequest*>(request)

// Paged queries and settings writes.
TIDECORE_QUERY_CHECK(CtrlInfo, reqdata_checkReqParamCtrlInfo(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(GetCtrlSettings, reqdata_checkReqParamGetCtrlSettings(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(SetCtrlSettings, reqdata_checkReqParamSetCtrlSettings(fb, fc, TIDECORE_OQR, data, length))
TIDECORE_QUERY_CHECK(SpareInfo, reqdata_checkReqParamSpareInfo(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(AllSpareInfo, reqdata_checkReqParamAllSpareInfo(fb, fc, length))
TIDECORE_QUERY_CHECK(GetArrayInfo, reqdata_checkReqParamGetArrayInfo(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(GetArraySettings, reqdata_checkReqParamGetArraySettings(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(SetArraySettings, reqdata_checkReqParamSetArraySettings(fb, fc, TIDECORE_OQR, data, length))
TIDECORE_QUERY_CHECK(PhyDrvInfo, reqdata_checkReqParamPhyDrvInfo(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(GetPDSettings, reqdata_checkReqParamGetPDSettings(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(SetPDSettings, reqdata_checkReqParamSetPDSettings(fb, fc, TIDECORE_OQR, data, length))
TIDECORE_QUERY_CHECK(LogDrvInfo, reqdata_checkReqParamLogDrvInfo(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(GetLDSettings, reqdata_checkReqParamGetLDSettings(fb, fc, TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(SetLDSettings, reqdata_checkReqParamSetLDSettings(fb, fc, TIDECORE_OQR, data, length))
TIDECORE_QUERY_CHECK(GetEnclSettings, reqdata_checkReqParamGetEnclSettings(request, length))
TIDECORE_QUERY_CHECK(SetEnclSettings, reqdata_checkReqParamSetEnclSettings(request, data, length))

// Background activities.
TIDECORE_QUERY_CHECK(MediaPatrolProgress, reqdata_checkReqParamMediaPatrolProgress(fb, fc, length))
TIDECORE_QUERY_CHECK(RebuildProgress, reqdata_checkReqParamRebuildProgress(fb, fc, request, length))
TIDECORE_QUERY_CHECK(RebuildControl, reqdata_checkReqParamRebuildControl(fb, fc, request))
TIDECORE_QUERY_CHECK(LdiProgress, reqdata_checkReqParamLdiProgress(fb, fc, request, length))
TIDECORE_QUERY_CHECK(LdsProgress, reqdata_checkReqParamLdsProgress(fb, fc, request, length))
TIDECORE_QUERY_CHECK(RcProgress, reqdata_checkReqParamRcProgress(fb, fc, request, length))
TIDECORE_QUERY_CHECK(LdiOther, reqdata_checkReqParamLdiOther(fb, fc, request))
TIDECORE_QUERY_CHECK(LdsStart, reqdata_checkReqParamLdsStart(fb, fc, request))
TIDECORE_QUERY_CHECK(LdsStop, reqdata_checkReqParamLdsStop(fb, fc, request))
TIDECORE_QUERY_CHECK(LdsPause, reqdata_checkReqParamLdsPause(fb, fc, request))
TIDECORE_QUERY_CHECK(LdsResume, reqdata_checkReqParamLdsResume(fb, fc, request))
TIDECORE_QUERY_CHECK(RcOther, reqdata_checkReqParamRcOther(fb, fc, request))
TIDECORE_QUERY_CHECK(SpareCheckProgress, reqdata_checkReqParamSpareCheckProgress(fb, fc, request, length))
TIDECORE_QUERY_CHECK(GetMigrationProg, reqdata_checkReqParamGetMigrationProg(fb, fc, request, length))
TIDECORE_QUERY_CHECK(SpareAdd, reqdata_checkReqParamSpareAdd(fb, fc, data, length))

// Events.
TIDECORE_QUERY_CHECK(GetEvents, reqdata_checkReqParamGetEvents(TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(GetEventInfo, reqdata_checkReqParamGetEventInfo(TIDECORE_OQR, length))
TIDECORE_QUERY_CHECK(SetEventInfo, reqdata_checkReqParamSetEventInfo(TIDECORE_OQR, data, length))

// Host interfaces.
TIDECORE_QUERY_CHECK(GetiSCSIInfo, reqdata_checkReqParamGetiSCSIInfo(request, length))
TIDECORE_QUERY_CHECK(GetiSCSISettings, reqdata_checkReqParamGetiSCSISettings(request, length))
TIDECORE_QUERY_CHECK(GetSLP, reqdata_checkReqParamGetSLP(request, length))
TIDECORE_QUERY_CHECK(GetISNS, reqdata_checkReqParamGetISNS(request, length))
TIDECORE_QUERY_CHECK(SetSLP, reqdata_checkReqParamSetSLP(request, data, length))
TIDECORE_QUERY_CHECK(SetISNS, reqdata_checkReqParamSetISNS(request, data, length))
TIDECORE_QUERY_CHECK(SetLLSVLAN, reqdata_checkReqParamSetLLSVLAN(request, data, length))
TIDECORE_QUERY_CHECK(GetChap, reqdata_checkReqParamGetChap(request, length))
TIDECORE_QUERY_CHECK(SetChap, reqdata_checkReqParamSetChap(request, data, length))
TIDECORE_QUERY_CHECK(GetNodeList, reqdata_checkReqParamGetNodeList(request, length))
TIDECORE_QUERY_CHECK(GetInitiator, reqdata_checkReqParamGetInitiator(request, length))
TIDECORE_QUERY_CHECK(GetLMM, reqdata_checkReqParamGetLMM(request, length))
TIDECORE_QUERY_CHECK(AddLMM, reqdata_checkReqParamAddLMM(fb, fc, data, length))
TIDECORE_QUERY_CHECK(CtrlStats, reqdata_checkReqParamCtrlStats(fb, fc, request, length))
TIDECORE_QUERY_CHECK(PhyDrvStats, reqdata_checkReqParamPhyDrvStats(fb, fc, request, length))
TIDECORE_QUERY_CHECK(LogDrvStats, reqdata_checkReqParamLogDrvStats(fb, fc, request, length))
TIDECORE_QUERY_CHECK(FCGetInfo, reqdata_checkReqParamFCGetInfo(request, length))
TIDECORE_QUERY_CHECK(FCGetPortInfo, reqdata_checkReqParamFCGetPortInfo(request, length))
TIDECORE_QUERY_CHECK(FCGetSetting, reqdata_checkReqParamFCGetSetting(request, length))
TIDECORE_QUERY_CHECK(FCGetLoggedInDevice, reqdata_checkReqParamFCGetLoggedInDevice(request, length))
TIDECORE_QUERY_CHECK(FCGetInitiatorList, reqdata_checkReqParamFCGetInitiatorList(request, length))

#undef TIDECORE_OQR
#undef TIDECORE_QUERY_CHECK

}  // namespace tidecore::checks
