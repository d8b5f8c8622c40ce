/*
 * Declares mid_value() without passing low/low.h on to files that include it.
 */
#pragma once
int mid_value();
