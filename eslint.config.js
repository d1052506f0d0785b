// The lint rules of the pages' scripts (browser modules), the local service
// and the tests (Node modules). Recommended rules, plus the few that catch
// real slips in this code: unused names, loose equality, shadowed names.
import js from '@eslint/js';
import globals from 'globals';

const common = {
  'no-unused-vars': ['error', { args: 'after-used', argsIgnorePattern: '^_', caughtErrors: 'none' }],
  eqeqeq: ['error', 'always', { null: 'ignore' }],
  'no-shadow': 'error',
  'no-var': 'error',
  // A destructuring whose one name is reassigned stays a single let.
  'prefer-const': ['error', { destructuring: 'all' }],
};

export default [
  { ignores: ['**/node_modules/**', 'build*/**'] },
  js.configs.recommended,
  {
    files: ['src/js/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.browser },
    rules: common,
  },
  {
    files: ['service/**/*.{js,mjs}', 'test/**/*.{js,mjs}'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: globals.node },
    rules: common,
  },
  {
    // The widget page's yardstick copy and the pages' test harness run
    // their code in the browser, too.
    files: ['test/e2e/static-widget.js', 'test/pages/**/*.js', 'test/e2e/**/*.{js,mjs}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
