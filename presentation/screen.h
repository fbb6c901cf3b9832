#pragma once
// One complete picture per game tick, composed in the BackBuffer and copied to the window.
int _drawscreen();
