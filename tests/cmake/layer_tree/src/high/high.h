/*
 * Declares high_value(), which high.cpp sums from both layers below it.
 */
#pragma once
int high_value();
