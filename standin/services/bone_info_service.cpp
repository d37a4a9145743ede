// "LW Bone Info 3" for the current host's scene.
#include "host/bone_info.h"
#include "standin/handles.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

double HOST_CALL restLength(HostItem bone) {
    Host::Impl* h = countedHost(&ServiceCallCounts::boneInfo);
    return h ? h->scene.restLength(fromHostItem(bone)) : 0.0;
}

}  // namespace

const HostBoneInfo kBoneInfoTable = {restLength};

}  // namespace standin
