// Symbol visibility for the shared libraries of the system (plug-ins build with hidden visibility).
#pragma once
#define KAV_API __attribute__((visibility("default")))
