// What the browser tests share: a fixture installation, the web server in
// it, a browser of the system out of sight (headless chromium through the
// DevTools protocol, firefox-esr on a private X display through WebDriver
// BiDi; SAPIENTRON_BROWSER names it, chromium when unset), and reading the terminal's screen from the page.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// build/bin, handed over by ctest.
export const BIN = process.env.SAPIENTRON_BIN;

// Where the server, its page and the programs of its sessions are taken
// from: build/bin; run as root, a copy of them in a directory every account
// may enter, since the server's account need not reach the build tree (a
// checkout below a directory only root may enter).
export const SERVED_BIN = (() => {
  if (!(process.getuid && process.getuid() === 0)) return BIN;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sapientron-served-'));
  fs.chmodSync(dir, 0o755);
  for (const program of ['sapientron-web', 'web_testprogram', 'sapi_5a', 'savga', 'konfig']) {
    if (!fs.existsSync(path.join(BIN, program))) continue;
    fs.copyFileSync(path.join(BIN, program), path.join(dir, program));
    fs.chmodSync(path.join(dir, program), 0o755);
  }
  fs.cpSync(path.join(BIN, 'web'), path.join(dir, 'web'), { recursive: true });
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
})();

// The browser of this run and the command that starts it.
export const BROWSER = process.env.SAPIENTRON_BROWSER || 'chromium';
const COMMANDS = { chromium: 'chromium', firefox: 'firefox-esr' };

export function browserPath(name = BROWSER) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, COMMANDS[name]);
    if (fs.existsSync(candidate)) return candidate;
  }
  return null;
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The suite's small test installation with its prepared exam (17, 3, 8).
export function makeInstallation() {
  const dir = tempDir('sapientron-web-');
  execFileSync(path.join(BIN, 'web_fixture'), ['install', dir]);
  return dir;
}

// Adds a picture NAME.PCX of 640 x 480 to an installation: left half red,
// right half green (colours 4 and 2 of the standard palette).
export function addPicture(dir, name) {
  execFileSync(path.join(BIN, 'web_fixture'), ['picture', dir, name]);
}

// The lines of MASTER.DAX, read through the suite's scrambled-file reader.
export function resultLines(dir) {
  const r = spawnSync(path.join(BIN, 'web_fixture'), ['results', dir], { encoding: 'utf8' });
  if (r.status !== 0) return [];
  return r.stdout.split('\n').filter((l) => l !== '');
}

// The account a server of the tests serves as when they run as root, by
// number (as serverharness.h); the installation is given to it.
export const SERVER_ACCOUNT = 47300;

function giveToServerAccount(dir) {
  fs.lchownSync(dir, SERVER_ACCOUNT, SERVER_ACCOUNT);
  for (const entry of fs.readdirSync(dir, { recursive: true })) {
    fs.lchownSync(path.join(dir, entry), SERVER_ACCOUNT, SERVER_ACCOUNT);
  }
}

// sapientron-web in dir on a free port; log is its standard error so far,
// url the address it printed (http or https).
export async function startServer(dir, args = [], env = {}) {
  if (process.getuid && process.getuid() === 0 && !args.includes('--benutzer')) {
    args = [...args, '--benutzer', `${SERVER_ACCOUNT}:${SERVER_ACCOUNT}`];
    giveToServerAccount(dir);
  }
  const proc = spawn(path.join(SERVED_BIN, 'sapientron-web'), ['--listen', '127.0.0.1:0', ...args], {
    cwd: dir,
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const server = { proc, log: '', url: null };
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (d) => { server.log += d; });
  server.url = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.setEncoding('utf8');
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/(https?:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    proc.on('exit', (code) => reject(new Error(`sapientron-web ended with ${code}: ${server.log}`)));
  });
  server.stop = () => new Promise((resolve) => {
    if (proc.exitCode !== null) return resolve(proc.exitCode);
    proc.on('exit', (code) => resolve(code));
    proc.kill('SIGTERM');
  });
  return server;
}

// A private X display for firefox: headless, firefox-esr finds no GL driver
// and the page would lose WebGL, which it has on a learner's desktop (and
// chromium has headless too).  Xvfb chooses a free display itself and names
// it on the pipe, so that runs at the same time never meet.
async function startDisplay() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (d) => { log += d; });
  const number = await new Promise((resolve, reject) => {
    let out = '';
    proc.stdio[3].setEncoding('utf8');
    proc.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.trim());
    });
    proc.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}: ${log}`)));
  });
  return {
    name: `:${number}`,
    stop: () => new Promise((resolve) => {
      if (proc.exitCode !== null) return resolve();
      proc.on('exit', () => resolve());
      proc.kill('SIGTERM');
    }),
  };
}

// A fresh browser of the system with a private profile; certificates
// of the test's own making are accepted when insecureCerts is set, and
// chromium takes further command-line switches.
export async function launchBrowser({ insecureCerts = false, chromiumArgs = [] } = {}) {
  const profile = tempDir(`sapientron-${BROWSER}-`);
  const common = { executablePath: browserPath(), userDataDir: profile, defaultViewport: { width: 1024, height: 640 },
    acceptInsecureCerts: insecureCerts };
  let browser;
  let display = null;
  if (BROWSER === 'firefox') {
    display = await startDisplay();
    try {
      browser = await puppeteer.launch({
        ...common, browser: 'firefox', headless: false, env: { ...process.env, DISPLAY: display.name },
        // WebGL also on the display's software renderer, which firefox
        // would otherwise refuse.
        extraPrefsFirefox: { 'webgl.force-enabled': true, 'app.update.enabled': false,
          'browser.shell.checkDefaultBrowser': false },
      });
    } catch (e) {
      await display.stop();
      throw e;
    }
  } else {
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...chromiumArgs];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium's sandbox refuses root
    browser = await puppeteer.launch({ ...common, headless: false, args });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (display) await display.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Waits until fn is true in the page.  It asks on a timer: a tab in the
// background draws no frames, so waiting for frames would never end.
export function waitInPage(page, fn, timeout = 15000) {
  return page.waitForFunction(fn, { timeout, polling: 50 });
}

// A new page with a session of the server.
export async function openSession(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await waitInPage(page, () => window.sapientron && window.sapientron.state.connected, 30000);
  return page;
}

// The 25 rows of the terminal as text.
export function screenRows(page) {
  return page.evaluate(() => {
    const buffer = window.sapientron.terminal.buffer.active;
    const rows = [];
    for (let i = 0; i < 25; ++i) rows.push(buffer.getLine(buffer.viewportY + i)?.translateToString(false) ?? '');
    return rows;
  });
}

// Waits until the text is on the screen; the screen as it is then.
export async function waitForText(page, text, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const rows = await screenRows(page);
    if (rows.some((r) => r.includes(text))) return rows;
    if (Date.now() > end) throw new Error(`"${text}" did not appear; the screen:\n${rows.join('\n')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Rows 1 to 24 joined: the screen without the status line, whose clock
// changes by itself.
export async function screenAboveStatus(page) {
  return (await screenRows(page)).slice(0, 24).join('\n');
}

// Waits until rows 1 to 24 differ from before (a screenAboveStatus) and
// then stay as they are for a moment: a program's answer to a key may come
// in more than one piece.
export async function waitForChange(page, before, timeout = 15000) {
  const end = Date.now() + timeout;
  let now;
  while ((now = await screenAboveStatus(page)) === before) {
    if (Date.now() > end) throw new Error(`the screen did not change:\n${before}`);
    await sleep(50);
  }
  for (;;) {
    await sleep(300);
    const later = await screenAboveStatus(page);
    if (later === now) return;
    now = later;
  }
}

// A key with modifiers, as puppeteer names keys ("F1", "Alt+a", "Control+End").
export async function press(page, combo) {
  const parts = combo.split('+');
  // The space bar by its character, which both protocols know.
  const key = parts.pop().replace(/^Space$/, ' ');
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

// Types text and waits a moment between keys, as the programs read them.
export async function type(page, text) {
  await page.keyboard.type(text, { delay: 20 });
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Runs body({ dir, server, browser }) with a server in a fresh fixture
// installation and a browser (launched with browserOptions), and removes
// them all afterwards.
export async function withServer({ args = [], env = {}, browsers = 1, browserOptions = {} }, body) {
  const dir = makeInstallation();
  const server = await startServer(dir, args, env);
  const opened = await Promise.all(Array.from({ length: browsers }, () => launchBrowser(browserOptions)));
  try {
    await body({ dir, server, browser: opened[0], browsers: opened });
  } finally {
    await Promise.all(opened.map((b) => b.close()));
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A screenshot of the page, read back by ImageMagick (an independent PNG
// reader): pixel(x, y) in page pixels, and the terminal's screen box.
export async function screenshot(page, dir) {
  const file = path.join(dir, 'screen.png');
  await page.screenshot({ path: file });
  const { width, height, box } = await page.evaluate(() => {
    const r = document.querySelector('.xterm-screen').getBoundingClientRect();
    return { width: innerWidth, height: innerHeight,
      box: { left: r.left, top: r.top, width: r.width, height: r.height } };
  });
  const rgb = execFileSync('/usr/bin/convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  if (rgb.length !== width * height * 3) throw new Error(`screenshot of ${rgb.length} bytes for ${width} x ${height}`);
  const pixel = (x, y) => {
    const i = (Math.floor(y) * width + Math.floor(x)) * 3;
    return [rgb[i], rgb[i + 1], rgb[i + 2]];
  };
  return { pixel, box, width, height };
}
