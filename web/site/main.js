// The page: events, drawing what the game says is on the board, storage,
// files and the worker. Every rule, text and measure of the game comes from
// the WebAssembly module.
import { findOwnServer, gameOfLink, setUpLinks, showLinks } from './links.js';
import { fileText, forget, holdMatchSlot, keptInSlot, slotKey, storage, store, stored } from './storage.js';
import { compileGame, instantiateGame } from './wasm.js';
import { addHelpButton, installHelp } from './help.js';
import { keepAside } from './keep_aside.js';
import { addSoundBox, soundPlayer } from './sound.js';
import { addStandingLine, showStanding } from './standing.js';

const TICK_MS = 5; // one tick of the game's timer per 5 ms of real time
const MOST_TICKS_A_FRAME = 40; // a page that was hidden catches up no further

const $ = (id) => document.getElementById(id);

function download(name, text) {
  downloadBlob(name, new Blob([text], { type: 'text/plain' }));
}

function downloadBlob(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

// ---- start --------------------------------------------------------------
const compiledGame = await compileGame();
const Module = await instantiateGame(compiledGame);
const captions = Module.WebGame.captions();
const SETTINGS = captions.settingsFile;
const HISTORY = captions.historyFile;
const SERVER = 'server'; // the address of the last network game's server
const PLAYER_NAME = 'player name'; // the name last given for a network game
addHelpButton();
addSoundBox();
const standingLine = addStandingLine();
const sounds = soundPlayer(Module);

// ---- what the storage keeps and what it does not -------------------------
const notKept = {}; // what the last write of each kind could not keep: match, shots, options, history, seat
let pendingHistory = ''; // the records the storage had no room for

function showStorageNotice() {
  const notice = Module.WebGame.storageNotice(!storage, notKept);
  if ($('StorageNotice').textContent !== notice) $('StorageNotice').textContent = notice;
  $('StorageNotice').hidden = !notice;
}

// Writes `text` under `key`; `what` is the kind of text, for the notice.
function keep(key, text, what) {
  const kept = store(key, text) === 'kept';
  notKept[what] = !kept;
  showStorageNotice();
  return kept;
}

const history = () => stored(HISTORY) + pendingHistory;

// A page opened with ?seed=N replays its games: it neither takes the kept match nor keeps its own.
const seed = new URLSearchParams(location.search).get('seed');
const seeded = seed !== null && /^\d+$/.test(seed);
const keepsMatch = !seeded && storage !== null;
const slot = keepsMatch ? await holdMatchSlot() : '';
const MATCH = slotKey('match', slot); // the local match at its last rest
const SEAT = slotKey('seat', slot); // the seat of a network game: its server, code, side, secret and player

// ---- drawing when told ----------------------------------------------------
// The game says when what the page shows has changed (changed() below); the
// page draws it in the next animation frame, and frames keep coming only while
// the disks move or the computer thinks: an idle page draws nothing.
let frameAsked = false;
let showDue = true;
let frames = 0; // the animation frames the page has used, for tests

function changed() {
  showDue = true;
  askFrame();
}

function askFrame() {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(frame);
}

const platform = {
  changed,
  timeOfDay: () => new Date().toLocaleTimeString(),
  date: () => new Date().toLocaleDateString(),
  storedSettings: () => stored(SETTINGS),
  keepSettingsAside: (text) => keepAside(SETTINGS, text, stored, (key, aside) => keep(key, aside, 'options')),
  appendHistory: (record) => {
    pendingHistory += record;
    if (keep(HISTORY, history(), 'history')) pendingHistory = '';
  },
  // The match with its shots, or without them where the storage has no room for them.
  keepMatch: (text, withoutShots) => {
    if (!keepsMatch) return;
    const whole = keep(MATCH, text, 'shots');
    if (whole || keep(MATCH, withoutShots, 'match')) keptInSlot(slot);
    if (whole) notKept.match = false;
    showStorageNotice();
  },
  // A network game's connection: the game asks, the socket's events go back to it.
  connect: () => connection.open(),
  send: (frame) => connection.send(frame),
  disconnect: () => connection.close(),
  playSound: (kind, volume) => sounds.play(kind, volume),
  // The seat is kept with its server's address, to take it back after a reload.
  seatChanged: () => {
    if (!keepsMatch) return;
    const seat = game.networkSeat();
    if (seat.secret && keep(SEAT, JSON.stringify({ address: connection.address, ...seat }), 'seat')) keptInSlot(slot);
    else forget(SEAT);
  },
};
const game = new Module.WebGame(platform);
const showHelp = installHelp(game, captions);
if (seeded) game.replayFrom(Number(seed));
game.startUp();
if (keepsMatch && stored(MATCH) && game.restoreMatch(stored(MATCH))) forget(MATCH);
showStorageNotice();

function saveSettings() {
  const client = $('Client').getBoundingClientRect();
  game.setShownHeight(Math.round(client.height));
  keep(SETTINGS, game.settingsText(), 'options');
}

// The options another tab keeps are the newest: this tab takes them, so that it never writes its older copy over them.
addEventListener('storage', (event) => {
  if (event.key !== SETTINGS || event.newValue === null) return;
  game.loadSettingsText(event.newValue);
  if ($('GroupBox1').hidden) fillOptions();
  drawBoard();
});

// ---- the worker: the computer's search and the hint -------------------
// It is handed the page's compiled module. It starts once the service worker
// answers for the page, so that its scripts come from what the service worker
// keeps rather than a second download from a host that sends no caching
// headers; or at once where no service worker will answer; or when a search
// is asked for before then.
let worker = null;
function startWorkerWhenKept() {
  const workers = location.protocol === 'file:' ? undefined : navigator.serviceWorker;
  if (!workers || workers.controller) startWorker();
  else workers.addEventListener('controllerchange', startWorker, { once: true });
}

function startWorker() {
  if (worker) return;
  worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
  worker.postMessage({ kind: 'module', module: compiledGame });
  worker.onmessage = ({ data }) => {
    if (heldReplies && data.kind === 'turn') heldReplies.push(data);
    else workerReply(data);
  };
  askFrame(); // a search asked for before the worker started goes to it now
}

function workerReply(data) {
  if (data.kind === 'progress') game.searchProgress(data.id, data.ownDisk);
  else if (data.kind === 'turn' && data.shot) {
    game.searchFound(data.id, data.shot.disk, data.shot.x, data.shot.y, data.shot.generator);
  } else if (data.kind === 'hint' && data.shot) game.hintFound(data.id, data.shot.disk, data.shot.x, data.shot.y);
}

// For tests: the computer's chosen shots kept back until released, so that a test
// sees what the page does while the computer thinks, however fast it thinks.
let heldReplies = null;
function holdSearch(held) {
  const replies = heldReplies ?? [];
  heldReplies = held ? replies : null;
  if (!held) replies.forEach(workerReply);
}

function handOverSearch() {
  if (!worker && !game.thinking()) return;
  startWorker();
  const search = game.takeSearchRequest();
  if (search) worker.postMessage({ kind: 'turn', id: search.id, request: search.request });
}

// ---- a network game's connection ---------------------------------------------
// One WebSocket at a time to the game's server; the events of one replaced or
// closed by the game are dropped. Every event reaches the game after the call
// that opened or closed the socket has returned.
const connection = {
  address: '',
  socket: null,
  open() {
    connection.close();
    let socket;
    try {
      socket = new WebSocket(connection.address);
    } catch (error) {
      setTimeout(() => networkEvent(() => game.networkClosed(`the address cannot be reached: ${error.message}`)));
      return;
    }
    connection.socket = socket;
    let opened = false;
    const current = (event) => () => socket === connection.socket && networkEvent(event);
    socket.onopen = current(() => {
      opened = true;
      game.networkOpened();
    });
    socket.onmessage = ({ data }) => {
      if (typeof data === 'string') current(() => game.networkReceived(data))();
    };
    socket.onclose = ({ reason }) => {
      current(() => {
        connection.socket = null;
        game.networkClosed(reason || (opened ? '' : `nothing answers at ${connection.address}`));
      })();
    };
  },
  send(frame) {
    if (connection.socket?.readyState === WebSocket.OPEN) connection.socket.send(frame);
  },
  close() {
    const socket = connection.socket;
    connection.socket = null;
    if (socket && socket.readyState <= WebSocket.OPEN) socket.close(1000);
  },
};

function networkEvent(event) {
  event();
  settleJoin();
  startTicks();
}

// The clock of a network game, running while one is on: heartbeats, a silent server and rejoining go by it.
let networkClock = null;
function runNetworkClock(network) {
  if (network && !networkClock) {
    networkClock = setInterval(() => networkEvent(() => game.networkTime(performance.now())), 250);
  } else if (!network && networkClock) {
    clearInterval(networkClock);
    networkClock = null;
  }
}

// ---- the board ----------------------------------------------------------
const canvas = $('Image1');
const context = canvas.getContext('2d');
let board = game.board();

// The window's measures as shares of the board's side: the turn panel, the gap, the bar.
const layout = Module.WebGame.layout();
const share = (pixels) => pixels / layout.picture;

// The board as large as the window allows, the proportions of the desktop's
// window kept: the turn panel and the bar beside the board, or, where the
// window is tall and narrow as a phone held upright, under it across its
// width, with the commands below them. The choice depends on the window
// alone: the bars' heights are measured in both arrangements, and neither
// depends on the board's size, so that a fit gives the same board again.
const fitBars = ['MainMenu1', 'StorageNotice', 'NetworkCode', 'NetworkLinks', 'Standing1'];
function fitWindow() {
  const side = share(layout.turnPanel + layout.gap);
  const padding = 8;
  const width = innerWidth - padding;
  const heightBesideBars = (stacked) => {
    document.body.classList.toggle('stacked', stacked);
    const bars = fitBars.map((id) => $(id).getBoundingClientRect().height).reduce((a, b) => a + b);
    return innerHeight - bars - padding;
  };
  const beside = Math.min(width / (1 + side), heightBesideBars(false));
  const under = Math.min(width, heightBesideBars(true) / (1 + side));
  const stacked = under > beside;
  // Beside the board, the options open in a column of their own to its right:
  // the board takes the width left of them, and the options never cover it,
  // unless that would leave the board less than half its size (a narrow
  // window): there the options open over it and fold to their caption.
  const options = $('GroupBox1');
  const besideOptions = (width - options.getBoundingClientRect().width) / (1 + side);
  const optionsBeside =
    !stacked && !options.hidden && !options.classList.contains('folded') && besideOptions >= beside / 2;
  const board = Math.max(100, Math.floor(stacked ? under : optionsBeside ? Math.min(beside, besideOptions) : beside));
  document.body.classList.toggle('stacked', stacked);
  document.body.classList.toggle('options-beside', optionsBeside);
  const style = document.documentElement.style;
  style.setProperty('--board', `${board}px`);
  style.setProperty('--panel', `${board * share(layout.turnPanel)}px`);
  style.setProperty('--panel-font', `${board * share(layout.turnPanelFont)}px`);
  style.setProperty('--gap', `${board * share(layout.gap)}px`);
  style.setProperty('--bar', `${board * share(layout.bar)}px`);
  const above = stacked ? $('Image1').getBoundingClientRect().bottom : $('MainMenu1').getBoundingClientRect().bottom;
  style.setProperty('--options-top', `${Math.max(0, Math.round(above))}px`);
}

// Sized to the screen's own pixels, so that the board is crisp at any scale.
function fitCanvas() {
  const box = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(box.width * ratio));
  const height = Math.max(1, Math.round(box.height * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  drawBoard();
}

function drawBoard() {
  board = game.board();
  paintBoard(context, canvas.width / board.size);
}

// The board picture painted at `scale` screen pixels a picture pixel.
function paintBoard(context, scale) {
  context.setTransform(scale, 0, 0, scale, 0, 0);
  context.clearRect(0, 0, board.size, board.size);
  // A rectangle is outlined in its pen's colour one pixel wide and filled inside with its brush's.
  for (const [left, top, right, bottom, pen, brush] of board.background) {
    context.fillStyle = pen;
    context.fillRect(left, top, right - left, bottom - top);
    context.fillStyle = brush;
    context.fillRect(left + 1, top + 1, right - left - 2, bottom - top - 2);
  }
  context.font = `bold ${board.namePoints}pt sans-serif`;
  context.textBaseline = 'top';
  for (const name of board.names) {
    const width = context.measureText(name.text).width;
    context.fillStyle = board.nameBackground;
    context.fillRect(name.x, name.y, width, board.namePoints * 4 / 3 + 2);
    context.fillStyle = board.nameColor;
    context.fillText(name.text, name.x, name.y + 1);
  }
  for (const [x, y, color] of board.disks) {
    context.fillStyle = color;
    context.beginPath();
    context.arc(x, y, board.diskRadius - 0.5, 0, 2 * Math.PI);
    context.fill();
  }
  if (board.hint) drawArrow(context, board.hint);
}

// The hint's arrow over the board, as the game lays it out.
function drawArrow(context, { release, shaftEnd, head, dot, strokes }) {
  for (const { color, width } of strokes) {
    context.strokeStyle = color;
    context.fillStyle = color;
    context.lineWidth = width;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    context.beginPath();
    context.moveTo(...release);
    context.lineTo(...shaftEnd);
    context.stroke();
    context.beginPath();
    context.moveTo(...head[0]);
    context.lineTo(...head[1]);
    context.lineTo(...head[2]);
    context.closePath();
    context.fill();
    context.stroke();
    context.beginPath();
    context.arc(...release, dot, 0, 2 * Math.PI);
    context.fill();
    context.stroke();
  }
}

// The whole board pixel under the pointer, wherever the pointer is.
function boardPixel(event) {
  const box = canvas.getBoundingClientRect();
  return [
    Math.floor(((event.clientX - box.left) * board.size) / box.width),
    Math.floor(((event.clientY - box.top) * board.size) / box.height),
  ];
}

let pointer = null; // the pointer that pressed on the board, until it is released
canvas.addEventListener('pointerdown', (event) => {
  if (pointer !== null) return;
  pointer = event.pointerId;
  canvas.setPointerCapture(event.pointerId);
  game.press(...boardPixel(event));
  event.preventDefault();
});
canvas.addEventListener('pointermove', (event) => {
  if (event.pointerId !== pointer) return;
  game.drag(...boardPixel(event));
});
function endPointer(event, shoots) {
  if (event.pointerId !== pointer) return;
  pointer = null;
  // A gesture the browser took over fires nothing.
  if (shoots) game.release(...boardPixel(event));
  else game.cancelPress();
  startTicks();
}
canvas.addEventListener('pointerup', (event) => endPointer(event, true));
// A double click saves the board picture at its own size, as PNG: the image
// file every browser writes (a canvas gives no bitmap file). Only a mouse's:
// two quick taps on a touch screen are two presses, and the options panel
// has the save as a command.
function savePicture() {
  const picture = document.createElement('canvas');
  picture.width = board.size;
  picture.height = board.size;
  paintBoard(picture.getContext('2d'), 1);
  picture.toBlob((png) => downloadBlob(captions.pictureFile, png), 'image/png');
}
let pressedBy = 'mouse';
canvas.addEventListener('pointerdown', (event) => (pressedBy = event.pointerType), { capture: true });
canvas.addEventListener('dblclick', () => {
  if (pressedBy === 'mouse') savePicture();
});
canvas.addEventListener('pointercancel', (event) => endPointer(event, false));

// ---- the timer ------------------------------------------------------------
let lastTick = performance.now();
let ticking = false; // the disks moved in the last frame

function startTicks() {
  lastTick = performance.now();
}

function frame(now) {
  frameAsked = false;
  frames += 1;
  // Disks set moving after frames had stopped go from here, not from the last frame long ago.
  if (!ticking) lastTick = Math.min(now, Math.max(lastTick, now - 1000 / 60));
  if (!game.moving()) lastTick = now;
  let due = Math.min(Math.floor((now - lastTick) / TICK_MS), MOST_TICKS_A_FRAME);
  if (due >= MOST_TICKS_A_FRAME) lastTick = now - TICK_MS * MOST_TICKS_A_FRAME;
  while (due-- > 0) {
    lastTick += TICK_MS;
    if (!game.tick()) {
      lastTick = now;
      break;
    }
  }
  handOverSearch();
  if (showDue) {
    showDue = false;
    show();
  }
  ticking = game.moving();
  if (ticking || game.thinking()) askFrame();
}

// ---- what the window shows besides the board --------------------------------
const plain = (caption) => caption.replace(/&(.)/g, '$1');

function show() {
  if (game.takeBoardChanged()) drawBoard();
  showStanding(standingLine, game);
  const turnColor = game.turnColor();
  if ($('Panel1').style.getPropertyValue('--turn') !== turnColor) {
    $('Panel1').style.setProperty('--turn', turnColor);
    $('Panel1').style.backgroundColor = turnColor;
    $('Panel1').style.color = readableOn(turnColor);
  }
  const turnName = game.turnName();
  if ($('TurnName').textContent !== turnName) $('TurnName').textContent = turnName;
  const bar = game.bar();
  $('ProgressBar1').setAttribute('aria-valuenow', bar);
  const strength = Math.min(Math.max(bar, 0), layout.barSteps) / layout.barSteps;
  $('ProgressBar1').style.setProperty('--strength', `${strength * 100}%`);
  $('LastmessageText').textContent = game.lastMessage();
  $('Pause1').textContent = plain(game.pauseItem());
  $('Pause1').setAttribute('aria-pressed', game.paused());
  runNetworkClock(game.inNetworkGame());
  for (const [id, enabled] of Object.entries(game.commands())) $(id).disabled = !enabled;
  $('PlayFriend1').hidden = !ownServer;
  if (showLinks(game, ownServer?.page)) fitWindow();
  // A game with links shows them instead of its bare code.
  const code = $('JoinLinkText').textContent ? '' : game.networkCode();
  if ($('NetworkCodeText').textContent !== code) {
    $('NetworkCodeText').textContent = code;
    $('NetworkCode').hidden = !code;
    fitWindow();
  }
}

function showMessage(text) {
  $('MessageText1').textContent = text;
  $('MessageBox1').showModal();
}

// ---- the options panel ----------------------------------------------------
const panels = ['Panel2', 'Panel3', 'Panel4', 'Panel5', 'Panel6'];

function fillOptions() {
  const o = game.options();
  $('TBRnd1').value = o.rndfactor;
  $('CheckBox3').checked = o.rndcomponly;
  $('CheckBox4').checked = o.randomFirstTurn;
  $('CheckBox5').checked = o.sound;
  for (const side of [0, 1]) {
    $(`CheckBox${side + 1}`).checked = o.comp[side];
    $(`TrackBar${side + 1}`).value = o.skill[side];
    $(`Edit${side + 1}`).value = o.name[side];
  }
  panels.forEach((id, k) => {
    $(id).style.backgroundColor = o.colors[k];
    $(id).dataset.color = o.colors[k];
  });
  const looks = game.panelLooks();
  $('Panel5').textContent = looks.panel5;
  $('Panel6').textContent = looks.panel6;
  $('CheckBox1').parentElement.style.backgroundColor = looks.checkBox1;
  $('CheckBox2').parentElement.style.backgroundColor = looks.checkBox2;
  $('CheckBox1').parentElement.style.color = readableOn(looks.checkBox1);
  $('CheckBox2').parentElement.style.color = readableOn(looks.checkBox2);
  showSliderValues();
  showLevelCaptions(looks);
}

// Each slider's value beside it: the levels 4 and 5 apart, and 0 found.
function showSliderValues() {
  for (const id of ['TBRnd1', 'TrackBar1', 'TrackBar2']) $(`${id}Value`).textContent = $(id).value;
}

// Black or white, whichever reads better on the colour "#rrggbb".
function readableOn(css) {
  const channel = (k) => {
    const c = parseInt(css.slice(1 + 2 * k, 3 + 2 * k), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const luminance = 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
  return (luminance + 0.05) / 0.05 > 1.05 / (luminance + 0.05) ? '#000' : '#fff';
}

// Each level's name and place in strength beside its track bar.
function showLevelCaptions(looks = game.panelLooks()) {
  $('LevelCaption1').textContent = looks.level1;
  $('LevelCaption2').textContent = looks.level2;
}

function takeOptions() {
  game.setOptions({
    rndfactor: Number($('TBRnd1').value),
    rndcomponly: $('CheckBox3').checked,
    randomFirstTurn: $('CheckBox4').checked,
    sound: $('CheckBox5').checked,
    comp: [$('CheckBox1').checked, $('CheckBox2').checked],
    skill: [Number($('TrackBar1').value), Number($('TrackBar2').value)],
    name: [$('Edit1').value, $('Edit2').value],
    colors: panels.map((id) => $(id).dataset.color),
  });
}

for (const id of ['CheckBox1', 'CheckBox2', 'CheckBox3', 'CheckBox4', 'CheckBox5']) {
  $(id).addEventListener('change', takeOptions);
}
$('TBRnd1').addEventListener('input', () => {
  takeOptions();
  showSliderValues();
  showLevelCaptions();
  game.previewRandomFactor(Number($('TBRnd1').value));
});
for (const id of ['TrackBar1', 'TrackBar2']) {
  $(id).addEventListener('input', () => {
    takeOptions();
    showSliderValues();
    showLevelCaptions();
    game.previewLevel(Number($(id).value));
  });
}
for (const id of ['TBRnd1', 'TrackBar1', 'TrackBar2']) {
  $(id).addEventListener('blur', () => {
    game.endPreview();
  });
}
// A name as long as its band on the board shows whole, in the board's type.
function fitName(input) {
  context.save();
  context.font = `bold ${board.namePoints}pt sans-serif`;
  const room = board.size - 2 * board.names[0].x;
  while (input.value && context.measureText(input.value).width > room) input.value = input.value.slice(0, -1);
  context.restore();
}
for (const id of ['Edit1', 'Edit2']) {
  $(id).addEventListener('input', () => {
    fitName($(id));
    takeOptions();
  });
  $(id).addEventListener('change', () => {
    $(id).value = Module.cleanName($(id).value);
    takeOptions();
  });
}
let pickingFor = null;
for (const id of panels) {
  $(id).addEventListener('click', () => {
    pickingFor = id;
    $('ColorDialog1').value = $(id).dataset.color;
    const box = $(id).getBoundingClientRect();
    $('ColorDialog1').style.left = `${box.left}px`;
    $('ColorDialog1').style.top = `${box.bottom}px`;
    $('ColorDialog1').click();
  });
}
$('ColorDialog1').addEventListener('change', () => {
  if (!pickingFor) return;
  $(pickingFor).dataset.color = $('ColorDialog1').value;
  $(pickingFor).style.backgroundColor = $('ColorDialog1').value;
  takeOptions();
});

// The panel's caption folds it to its caption and back: wherever it stands, the board can be seen whole.
$('GroupBox1Caption').addEventListener('click', () => {
  const folded = $('GroupBox1').classList.toggle('folded');
  $('GroupBox1Caption').setAttribute('aria-expanded', String(!folded));
  fitWindow();
});
$('BtnClose1').addEventListener('click', () => {
  for (const id of ['Edit1', 'Edit2']) $(id).value = Module.cleanName($(id).value);
  takeOptions();
  $('GroupBox1').hidden = true;
  fitWindow();
  game.closeOptions();
  saveSettings();
});
$('SaveSettings1').addEventListener('click', () => {
  takeOptions();
  download(SETTINGS, game.settingsText());
});
$('LoadSettings1').addEventListener('click', () => $('OpenDialog1').click());
$('OpenDialog1').addEventListener('change', async () => {
  const file = $('OpenDialog1').files[0];
  if (!file) return;
  const problem = game.loadSettingsText(await fileText(file));
  $('OpenDialog1').value = '';
  $('LoadProblem').textContent = problem;
  $('LoadProblem').hidden = !problem;
  fillOptions();
  saveSettings();
});
$('SaveHistory1').addEventListener('click', () => download(HISTORY, history()));
$('SavePicture1').addEventListener('click', savePicture);
$('ShowHistory1').addEventListener('click', () => showMessage(history()));

// ---- joining or creating a network game --------------------------------------
// The seat proposed as the options panel has it: side 1's for a joiner, side 0's for a creator.
function proposeSeat() {
  const creating = $('JoinCreate').checked;
  const o = game.options();
  const side = creating ? 0 : 1;
  $('JoinName').value = o.name[side];
  $('JoinComp').checked = o.comp[side];
  $('JoinLevel').value = o.skill[side];
  $('JoinCode').disabled = creating;
  $('JoinTold').textContent = creating ? captions.createTold : captions.joinTold;
}

// The server that serves this page, once it has answered: {server, page}; null for a plain static host.
let ownServer = null;
findOwnServer(Module).then((found) => {
  ownServer = found;
  changed();
});

// The dialog for a game to join or create; opened by a join link, with its server and code filled in.
function openJoinDialog(link = null) {
  $('JoinAddress').value = link ? link.server : ownServer ? ownServer.server : stored(SERVER);
  $('JoinProblem').hidden = true;
  if (link) $('JoinByCode').checked = true;
  proposeSeat();
  if (link) {
    // A friend from a link: the name given last time, else the panel's.
    $('JoinCode').value = link.join;
    $('JoinName').value = stored(PLAYER_NAME) || $('JoinName').value;
  }
  $('JoinDialog').showModal();
  (link ? $('JoinName') : $('JoinAddress')).select();
}

// Creates a game on the page's own server, this player's seat as the options
// panel has side 0 (a person unless the computer is ticked), and shows its links.
function playFriend() {
  connection.address = ownServer.server;
  const o = game.options();
  game.createNetworkGame(Module.cleanName(stored(PLAYER_NAME) || o.name[0]), o.comp[0], o.skill[0]);
}

function joinProblem(text) {
  $('JoinProblem').textContent = text;
  $('JoinProblem').hidden = false;
}

for (const id of ['JoinByCode', 'JoinCreate']) $(id).addEventListener('change', proposeSeat);
$('JoinCancel').addEventListener('click', () => $('JoinDialog').close());
$('JoinForm').addEventListener('submit', (event) => {
  if (event.submitter?.id === 'JoinCancel') return;
  event.preventDefault();
  // A server's address, the page's own, or a link, whose code goes where none was typed.
  const address = Module.gameAddress($('JoinAddress').value);
  if (!address) {
    joinProblem(captions.notAnAddress);
    return;
  }
  if (address.join && !$('JoinCode').value.trim()) $('JoinCode').value = address.join;
  const name = Module.cleanName($('JoinName').value);
  const comp = $('JoinComp').checked;
  const level = Number($('JoinLevel').value) || 0;
  connection.address = address.server;
  store(PLAYER_NAME, name);
  if ($('JoinCreate').checked) {
    game.createNetworkGame(name, comp, level);
  } else {
    const problem = game.joinNetworkGame($('JoinCode').value, name, comp, level);
    if (problem) {
      joinProblem(problem);
      return;
    }
  }
  keep(SERVER, $('JoinAddress').value.trim(), 'options');
  // The dialog stays until the game answers: a seat closes it, a refusal or silence is said in it.
  joinWaiting = true;
  $('JoinOk').disabled = true;
  $('JoinProblem').hidden = true;
  startTicks();
});
let joinWaiting = false;
function settleJoin() {
  if (!joinWaiting) return;
  if (game.networkSeated()) {
    joinWaiting = false;
    $('JoinDialog').close();
  } else if (!game.inNetworkGame()) {
    joinWaiting = false;
    joinProblem(game.lastMessage());
  }
  $('JoinOk').disabled = joinWaiting;
}
// Closed while it waits (Cancel, Escape): the game is not joined after all.
$('JoinDialog').addEventListener('close', () => {
  if (!joinWaiting) return;
  joinWaiting = false;
  $('JoinOk').disabled = false;
  game.leaveNetworkGame();
});

// ---- the menu ---------------------------------------------------------------
const commands = {
  New1: () => game.newGame(),
  Pause1: () => game.pause(),
  TakeBack1: () => game.takeBack(),
  WatchAgain1: () => game.watchAgain(),
  Hint1: () => {
    startWorker();
    const search = game.hintRequest();
    if (search) worker.postMessage({ kind: 'hint', id: search.id, request: search.request });
  },
  Showoptions1: () => {
    game.showOptions();
    fillOptions();
    $('GroupBox1').classList.remove('folded');
    $('GroupBox1Caption').setAttribute('aria-expanded', 'true');
    $('GroupBox1').hidden = false;
    fitWindow();
  },
  FullScreen1: () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen?.();
  },
  JoinNetwork1: () => openJoinDialog(),
  PlayFriend1: playFriend,
  LeaveNetwork1: () => game.leaveNetworkGame(),
  Help1: showHelp,
  About1: () => showMessage(game.aboutText()),
  Lastmessage1: () => showMessage(captions.lastMessagePrefix + game.lastMessage()),
};
for (const [id, command] of Object.entries(commands)) {
  $(id).addEventListener('click', () => {
    command();
    startTicks();
  });
}
// The game's shortcuts are always the game's, whether or not the command can
// act now; Ctrl+R and Ctrl+H stay the browser's (reload, history): a reload
// loses nothing of the match. No shortcut acts while a text is typed.
const keys = { p: 'Pause1', z: 'TakeBack1' };
const typing = (target) => target instanceof HTMLElement && (target.isContentEditable || target.matches('input, textarea, select'));
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && !$('GroupBox1').hidden && !document.querySelector('dialog[open]')) {
    event.preventDefault();
    $('BtnClose1').click();
    return;
  }
  if (typing(event.target) || document.querySelector('dialog[open]')) return;
  if (event.key === 'F11') {
    event.preventDefault();
    commands.FullScreen1();
    return;
  }
  const id = event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey ? keys[event.key.toLowerCase()] : undefined;
  if (!id) return;
  event.preventDefault();
  if (!$(id).disabled) $(id).click();
});

// ---- captions, size, and the first frame ---------------------------------------
for (const [id, caption] of Object.entries(captions)) {
  const element = id === 'Panel1' ? $('Panel1Caption') : $(id);
  if (!element) continue;
  if (Array.isArray(caption)) {
    [element.min, element.max] = caption;
  } else if (element.tagName === 'INPUT') {
    element.nextElementSibling.textContent = plain(caption);
  } else if (element.tagName === 'FIELDSET') {
    $('GroupBox1Caption').textContent = caption;
  } else {
    element.textContent = plain(caption);
  }
}
[$('JoinLevel').min, $('JoinLevel').max] = captions.TrackBar1;
$('JoinAddress').placeholder = captions.addressPlaceholder;
$('JoinCode').placeholder = captions.codePlaceholder;
for (const [id, name] of Object.entries(Module.WebGame.accessibleNames())) $(id).setAttribute('aria-label', name);
fillOptions();
$('ProgressBar1').setAttribute('aria-valuemax', layout.barSteps);
addEventListener('resize', fitWindow);
new ResizeObserver(fitWindow).observe($('MainMenu1'));
new ResizeObserver(fitWindow).observe($('StorageNotice'));
new ResizeObserver(fitCanvas).observe(canvas);
fitWindow();
matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener?.('change', fitCanvas);
addEventListener('pagehide', saveSettings);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') saveSettings();
});
fitCanvas();
show();
// The frame that first shows the board, for the measurements.
requestAnimationFrame(() => {
  performance.mark('diskbattle-first-board');
  startWorkerWhenKept();
});
askFrame();

// For tests and tools: the match in the command-line tool's position format.
window.diskbattle = {
  position: () => JSON.parse(game.position()),
  setPosition: (json) => {
    const problem = game.setPosition(typeof json === 'string' ? json : JSON.stringify(json));
    if (problem) throw new Error(problem);
  },
  stateHash: () => game.stateHash(),
  standing: () => game.standingText(),
  sounds: () => sounds.heard(),
  lastMessage: () => game.lastMessage(),
  inNetworkGame: () => game.inNetworkGame(),
  networkCode: () => game.networkCode(),
  networkRests: () => game.networkRests(),
  // The seat held ({code, side, secret}) and a rejoin of it at a server's address, as over a reload.
  networkSeat: () => game.networkSeat(),
  rejoinNetworkGame: ({ address, code, side, secret, name = '', comp = false, level = 0 }) => {
    connection.address = address;
    const problem = game.rejoinNetworkGame(code, side, secret, name, comp, level);
    if (problem) throw new Error(problem);
    startTicks();
  },
  networkRestHashes: () => game.networkRestHashes(),
  moving: () => game.moving(),
  thinking: () => game.thinking(),
  holdSearch,
  frames: () => frames,
};
// A network game's seat kept by this tab before a reload, a closed tab or a browser's restart: taken back.
function takeBackKeptSeat() {
  if (!keepsMatch) return;
  try {
    const seat = JSON.parse(stored(SEAT) || 'null');
    if (!seat) return;
    connection.address = seat.address;
    if (game.rejoinNetworkGame(seat.code, seat.side, seat.secret, seat.name, seat.comp, seat.level)) forget(SEAT);
  } catch {
    forget(SEAT);
  }
  startTicks();
}
takeBackKeptSeat();
setUpLinks(captions);
// Opened from a game's link, unless its seat was just taken back: a join link
// asks the name and seats the player, a watch link shows the game at once.
const linked = gameOfLink(Module);
if (linked?.join && !game.inNetworkGame()) {
  openJoinDialog(linked);
} else if (linked?.watch && !game.inNetworkGame()) {
  connection.address = linked.server;
  game.watchNetworkGame(linked.watch);
}
document.body.dataset.ready = 'true';

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('./sw.js').catch(() => {});
}
