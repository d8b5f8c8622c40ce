#pragma once
// The program's registration of every subsystem's object lists with the
// global set-up and release (core/global.h), in the program's fixed order.

// Registers every subsystem; calling it again changes nothing.
void app_register_subsystems();
