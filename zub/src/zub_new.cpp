// Section factory of the zub library: the one place that knows which record type and section
// procedure belong to each secID. Reading (ZUB_decode) and every creator go through it.
#include "zub.h"

#include <new>

namespace {

// Builds the concrete record but hands it out as its base. Its real size is therefore noted here,
// where the type is still known, along with the procedure that will cast it back; pairing a record
// with another type's procedure would make that cast wrong.
template <typename Record>
std::unique_ptr<ZUB_CORE> make_record(ZUB_PROC proc) {
    std::unique_ptr<ZUB_CORE> rec;
    try {
        rec = std::make_unique<Record>();
    } catch (const std::bad_alloc&) {
        // Lack of memory becomes a null result, so callers need no handler for it.
        return nullptr;
    }
    rec->sizeOf = static_cast<std::uint32_t>(sizeof(Record));
    rec->proc = proc;
    return rec;
}

// A new section type needs its own case here; an unlisted secID gives null.
std::unique_ptr<ZUB_CORE> make_by_id(std::uint32_t secID) {
    switch (secID) {
    case ZUB_ID_SEC: return make_record<ZUB_SEC>(ZUB_SEC_proc);
    case ZUB_ID_FIXED: return make_record<ZUB_SEC_FIXED>(ZUB_SEC_FIXED_proc);
    case ZUB_ID_GRP: return make_record<ZUB_SEC_GRP>(ZUB_SEC_GRP_proc);
    case ZUB_ID_EOF: return make_record<ZUB_SEC_EOF>(ZUB_SEC_EOF_proc);
    case ZUB_ID_CMT: return make_record<ZUB_SEC_CMT>(ZUB_SEC_CMT_proc);
    case ZUB_ID_GEN_RUN_DESC: return make_record<ZUB_SEC_GEN_RUN_DESC>(ZUB_SEC_GEN_RUN_DESC_proc);
    case ZUB_ID_GEN_HIST_HDR: return make_record<ZUB_SEC_GEN_HIST_HDR>(ZUB_SEC_GEN_HIST_HDR_proc);
    case ZUB_ID_GEN_HIST_DAT: return make_record<ZUB_SEC_GEN_HIST_DAT>(ZUB_SEC_GEN_HIST_DAT_proc);
    case ZUB_ID_GEN_SCALER: return make_record<ZUB_SEC_GEN_SCALER>(ZUB_SEC_GEN_SCALER_proc);
    case ZUB_ID_GEN_IND_VAR: return make_record<ZUB_SEC_GEN_IND_VAR>(ZUB_SEC_GEN_IND_VAR_proc);
    case ZUB_ID_GEN_ARRAY: return make_record<ZUB_SEC_GEN_ARRAY>(ZUB_SEC_GEN_ARRAY_proc);
    case ZUB_ID_KVR_TI_RUN_DESC: return make_record<ZUB_SEC_KVR_TI_RUN_DESC>(ZUB_SEC_KVR_TI_RUN_DESC_proc);
    default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<ZUB_CORE> ZUB_new(std::uint32_t secID, std::uint32_t instanceID) {
    std::unique_ptr<ZUB_CORE> rec = make_by_id(secID);
    // Null stands for an unknown secID as well as for failed allocation. The two ids are filled in
    // only after this test.
    if (!rec) return nullptr;
    rec->secID = secID;
    rec->instanceID = instanceID;
    return rec;
}
