#pragma once
// The ship during the ending: the turning figure, its flashes under lightning, its flight.
void _drawending();
