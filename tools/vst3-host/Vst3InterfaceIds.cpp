// The interface IDs of every VST3 interface the host uses, defined once for the program.
#define INIT_CLASS_IID
#include "Vst3.h"
