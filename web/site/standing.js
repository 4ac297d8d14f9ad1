// The match's standing in a line of its own under the menu bar: the battle,
// the battles won and the rows of the lines, or, until the next shot, who won
// the match before. The text is the game's.
export function addStandingLine() {
  const line = document.createElement('p');
  line.id = 'Standing1';
  line.setAttribute('role', 'status');
  Object.assign(line.style, { margin: '0', padding: '2px 4px', font: '13px sans-serif' });
  document.getElementById('Client').before(line);
  return line;
}

export function showStanding(line, game) {
  const text = game.standingText();
  if (line.textContent !== text) line.textContent = text;
}
