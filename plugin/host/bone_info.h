/* "LW Bone Info 3": bone properties. */
#ifndef QUELLOMARK_HOST_BONE_INFO_H
#define QUELLOMARK_HOST_BONE_INFO_H

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_BONE_INFO_NAME "LW Bone Info 3"

typedef struct HostBoneInfo {
    /* Rest length of the bone in scene units; 0 for none or an item that is no bone. */
    double(HOST_CALL* restLength)(HostItem bone);
} HostBoneInfo;

#ifdef __cplusplus
}
#endif

#endif
