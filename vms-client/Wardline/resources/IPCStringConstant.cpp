// The class carries only its meta-object (generated from the header), which names the
// translation context "IPCStringConstant".
#include "resources/IPCStringConstant.h"
