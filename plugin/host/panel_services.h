/* "LWPanelServices": the host's classic modal panels and their controls. */
#ifndef QUELLOMARK_HOST_PANEL_SERVICES_H
#define QUELLOMARK_HOST_PANEL_SERVICES_H

#include <stddef.h>

#include "host/host_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_PANEL_SERVICES_NAME "LWPanelServices"

/* Control kinds accepted by addControl. */
#define HOST_CONTROL_ITEM_LIST "LWListControl"
#define HOST_CONTROL_CHOICE "ChoiceControl"
#define HOST_CONTROL_FLOAT "FloatControl"

/* Value record kind codes (HostValue's type). */
enum { HOST_VALUE_INT = 2, HOST_VALUE_FLOAT = 3 };

/* Description record kind codes (HostControlDesc's type); a code of their own, which happens to
 * share the number 3 with HOST_VALUE_FLOAT. */
enum { HOST_DESC_FLOAT = 3, HOST_DESC_CHOICE = 9, HOST_DESC_ITEM_LIST = 16 };

/* Item list kinds (HostItemListDesc's itemType): the HOST_ITEM_* kinds, or all items. */
#define HOST_ITEM_LIST_ALL 5

/* Control attributes. */
enum {
    HOST_CTL_X = 0,
    HOST_CTL_Y = 1,
    HOST_CTL_W = 2,
    HOST_CTL_H = 3,
    HOST_CTL_VALUE = 4,
    HOST_CTL_EVENT = 14, /* event function, a HostControlEventFunc in the int record */
    HOST_CTL_USERDATA = 16 /* data handed to the event function, a pointer in the int record */
};

/* Panel attributes, set with the address of an int. */
enum { HOST_PAN_X = 0, HOST_PAN_Y = 1, HOST_PAN_W = 2, HOST_PAN_H = 3 };

/* Draw modes. */
enum {
    HOST_DRAW_HIDE = 0, /* hidden until drawn with HOST_DRAW_SHOW */
    HOST_DRAW_SHOW = 1,
    HOST_DRAW_GHOST = 2,
    HOST_DRAW_REFRESH = 3
};

/* Open flags: blocking (1) and cancel button (2). */
#define HOST_PANEL_OPEN_BLOCKING 1
#define HOST_PANEL_OPEN_CANCEL 2

/* Integer value record: one machine word carrying numbers, item ids, functions or data. */
typedef struct HostIntValue {
    int32_t type; /* HOST_VALUE_INT */
    intptr_t value;
} HostIntValue;

/* Float value record. */
typedef struct HostFloatValue {
    int32_t type; /* HOST_VALUE_FLOAT */
    double value;
} HostFloatValue;

typedef union HostValue {
    int32_t type;
    HostIntValue intv;
    HostFloatValue flt;
} HostValue;

/* Description of an item list: the scene's items of itemType (HOST_ITEM_LIST_ALL, or one
 * HOST_ITEM_* kind such as HOST_ITEM_OBJECT or HOST_ITEM_BONE). */
typedef struct HostItemListDesc {
    int32_t type; /* HOST_DESC_ITEM_LIST */
    HostGlobalFunc global; /* lookup the list uses to reach the scene */
    int32_t itemType;
    const HostItem* list; /* items to leave out, may be none */
    int32_t count; /* entries of list */
    int32_t width; /* width of the list's text field */
} HostItemListDesc;

/* Description of a row of labelled choice buttons. */
typedef struct HostChoiceDesc {
    int32_t type; /* HOST_DESC_CHOICE */
    const char* const* labels; /* button labels, ended by none; owned by the caller */
    int32_t vertical; /* 0 for a row */
} HostChoiceDesc;

/* Description of a float field. */
typedef struct HostFloatDesc {
    int32_t type; /* HOST_DESC_FLOAT */
} HostFloatDesc;

typedef union HostControlDesc {
    int32_t type;
    HostItemListDesc itemList;
    HostChoiceDesc choice;
    HostFloatDesc flt;
} HostControlDesc;

typedef struct HostPanelTag* HostPanel; /* a panel, owned by the panel service */

typedef struct HostControl HostControl;

/* Called when the user changes the control's value; data is the control's HOST_CTL_USERDATA. */
typedef void(HOST_CALL* HostControlEventFunc)(HostControl* control, void* data);

/* A control on a panel, owned by its panel. Its operations take the control itself first. */
struct HostControl {
    /* Shows, hides or redraws the control (HOST_DRAW_*). */
    void(HOST_CALL* draw)(HostControl* control, int32_t mode);
    /* Reads an attribute into *value; the record's type says int or float. */
    void(HOST_CALL* get)(HostControl* control, int32_t attribute, HostValue* value);
    /* Sets an attribute from *value. */
    void(HOST_CALL* set)(HostControl* control, int32_t attribute, HostValue* value);
    void* priv; /* the host's own data */
};

typedef struct HostPanelFuncs {
    /* New panel with the title (copied); services is this table. None when no panel can be made. */
    HostPanel(HOST_CALL* create)(const char* title, const struct HostPanelFuncs* services);
    /* Releases a panel and its controls; accepts none. */
    void(HOST_CALL* destroy)(HostPanel panel);
    /* Shows the panel; with HOST_PANEL_OPEN_BLOCKING returns only when the user has closed it:
     * non-zero for OK, 0 for Cancel. */
    int32_t(HOST_CALL* open)(HostPanel panel, int32_t flags);
    /* Sets a panel attribute (HOST_PAN_*) from the int at value. */
    void(HOST_CALL* set)(HostPanel panel, int32_t attribute, void* value);
    /* Reads a panel attribute into the int at value. */
    void(HOST_CALL* get)(HostPanel panel, int32_t attribute, void* value);
    /* Adds a control of the kind with the description (read during the call) and label (copied).
     * None for an unknown kind or description. */
    HostControl*(HOST_CALL* addControl)(HostPanel panel, const char* kind, HostControlDesc* desc, const char* label);
} HostPanelFuncs;

#ifdef __cplusplus
}
#endif

#endif
