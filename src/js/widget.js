// Widget page entry point.
import './core.js';
import './clock.js';
