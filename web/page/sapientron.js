// The page of a SAPIENTRON session: a fixed 80 x 25 terminal, scaled to the
// window, whose bytes go to and come from one program on the server.
'use strict';

(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  // The 16 colours of the VGA text screen, in the terminal's colour order
  // (the programs map their VGA colours onto these numbers).
  const VGA = {
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
  };
  const BASE_FONT_SIZE = 20;

  const terminal = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: BASE_FONT_SIZE,
    lineHeight: 1,
    letterSpacing: 0,
    scrollback: 0,
    // Box, block and shade characters are drawn as exact cell graphics,
    // not taken from the font, so lines and shades join without gaps.
    customGlyphs: true,
    drawBoldTextInBrightColors: true,
    cursorBlink: true,
    theme: { ...VGA, background: VGA.black, foreground: VGA.white, cursor: VGA.white },
  });
  const screen = document.getElementById('bildschirm');
  terminal.open(screen);
  try {
    const webgl = new WebglAddon.WebglAddon();
    webgl.onContextLoss(() => webgl.dispose());
    terminal.loadAddon(webgl);
  } catch (e) {
    // Without WebGL the page still works; the glyphs then come from the font.
    console.warn('WebGL nicht verfügbar:', e);
  }

  // Pictures at full resolution: programs that ask the terminal (primary
  // device attributes) learn that it draws sixel images.
  terminal.loadAddon(new ImageAddon.ImageAddon());

  // The whole 80 x 25 screen fills as much of the window as it can.
  function fit() {
    const box = terminal.element.querySelector('.xterm-screen');
    if (!box || !box.offsetWidth) return;
    const size = terminal.options.fontSize;
    const scale = Math.min(window.innerWidth / box.offsetWidth, window.innerHeight / box.offsetHeight);
    const wanted = Math.max(6, Math.floor(size * scale * 4) / 4);
    if (Math.abs(wanted - size) >= 0.25) terminal.options.fontSize = wanted;
    if (box.offsetWidth > window.innerWidth || box.offsetHeight > window.innerHeight)
      terminal.options.fontSize = Math.max(6, terminal.options.fontSize - 0.25);
  }
  let fitting = 0;
  window.addEventListener('resize', () => {
    clearTimeout(fitting);
    fitting = setTimeout(fit, 50);
  });
  fit();
  requestAnimationFrame(fit);

  const notice = document.getElementById('meldung');
  const noticeText = document.getElementById('meldungstext');
  document.getElementById('neu').addEventListener('click', () => location.reload());
  const state = { connected: false, ended: false };
  // For whoever reads the page from outside (the tests): the terminal and
  // the state of the session.
  window.sapientron = { terminal, state };

  function showNotice(text) {
    noticeText.textContent = text;
    notice.hidden = false;
  }

  const socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/sitzung');
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('open', () => {
    state.connected = true;
    terminal.focus();
  });
  let received = false;
  socket.addEventListener('message', (event) => {
    received = true;
    terminal.write(new Uint8Array(event.data));
  });
  socket.addEventListener('close', (event) => {
    state.connected = false;
    state.ended = true;
    // A session that never began (all places taken) shows only its message;
    // one that ended keeps its last screen under the message.
    if (!received) screen.hidden = true;
    showNotice(event.reason || 'Die Verbindung zum Server ist getrennt.');
  });
  const encoder = new TextEncoder();
  terminal.onData((data) => {
    if (socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });

  // Every key belongs to the program: the terminal turns it into its
  // sequence and keeps the browser from acting on it (F1 help, F3 search,
  // F5 reload, Alt+letter menus).  Should the focus be elsewhere, it is
  // taken back and the function keys still do nothing in the browser.
  window.addEventListener('keydown', (event) => {
    if (event.defaultPrevented) return;
    if (/^F([1-9]|1[0-2])$/.test(event.key) || event.altKey) event.preventDefault();
    terminal.focus();
  });
  screen.addEventListener('mousedown', () => terminal.focus());

  // A page that goes away says so, and its session ends at once.
  window.addEventListener('pagehide', () => socket.close(1000));

  // Leaving the page during a session asks first.
  window.addEventListener('beforeunload', (event) => {
    if (!state.connected) return;
    event.preventDefault();
    event.returnValue = '';
  });
})();
