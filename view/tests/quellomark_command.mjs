// The command the browser tests drive: QUELLOMARK names it (default: the ci build's), and the
// project's folder for its examples.
import { execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const command = process.env.QUELLOMARK || join(source, 'build/ci/cli/quellomark');

// Runs the command; its standard output, or a throw carrying its standard error.
export function quellomark(args) {
  return execFileSync(command, args, { encoding: 'utf8', maxBuffer: 1 << 30, stdio: ['ignore', 'pipe', 'pipe'] });
}
